// Stage modes, the clock, the descent, wheels and the level-end check.
#include "game/battle/Battle.h"

// Until the modes land no wheel turns and no level ends; the shot still docks and the launcher refills.
void Battle::checkGameOver() {}
void Battle::rolling(uint32_t) {}
