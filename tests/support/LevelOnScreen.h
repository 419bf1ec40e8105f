#pragma once
#include "engine/core/Director.h"
#include "game/battle/Battle.h"

namespace blib::test {

// The level of the scene on screen, or none: what the key router and the dump look at.
inline Battle* levelOnScreen() { return Battle::in(blib::Director::getInstance()->getRunningScene()); }

}  // namespace blib::test
