// The six items inside a level.
#include "game/battle/Battle.h"

// Until the items land the item buttons do nothing.
void Battle::clearGrayAllItemBtn() {}
void Battle::setGrayItemBtn(int) {}
void Battle::useItem(int, bool) {}
