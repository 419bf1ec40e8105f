// The six items inside a level.
#include "game/battle/Battle.h"

// Until the items land the item buttons, the paddle's levels and the continues do nothing.
void Battle::clearGrayAllItemBtn() {}
void Battle::setGrayItemBtn(int) {}
void Battle::useItem(int, bool) {}
void Battle::showBlock(unsigned char, bool) {}
void Battle::buyTime(blib::Ref*) {}
void Battle::buyDropHeight(blib::Ref*) {}
void Battle::buySendBlib(blib::Ref*) {}
