// The level's end: the bonus phase, the result, and the pause page.
#include "game/battle/Battle.h"

// Until the level end lands no result shows and the pause button does nothing.
bool Battle::canShowResult() const { return fallingIds.empty() && !resultShown; }
void Battle::showResult() {}
void Battle::onClickPause(blib::Ref*) {}
