/*
 * Decides how one cleared bubble goes, how long it waits and what it scores.
 */
#include "game/board/BurstRules.h"

#include <algorithm>

#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"

BurstRules::Kind BurstRules::kind(const BLIB& b) {
    if (b.haveHideBuff() || isWheelValue(b.value)) return Kind::Vanish;
    if (b.buff == BUFF_CHAIN) return Kind::Unchain;
    return Kind::Burst;
}

float BurstRules::delay(float distance) {
    // At 2.6 pitches this gives 3 steps, so 0.15 s; the cap takes over beyond 4.
    const auto steps = static_cast<int>(distance / kCellPitch + 0.5f);
    return std::min(0.05f * static_cast<float>(steps), kMaxDelay);
}

uint32_t BurstRules::score(uint8_t combo, bool bonus) {
    return bonus ? 100u : 10u * combo;
}
