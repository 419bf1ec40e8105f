/*
 * Decides whether a level is over, what its clock shows and how fast its board sinks, from the
 * arguments alone and with no state kept between calls.
 */
#include "game/battle/LevelGoal.h"

#include <algorithm>

namespace {
// Units per descent tick of 0.02 s: 40, 25 and 15 units a second.
constexpr float kFarSpeed = 0.8f;
constexpr float kSlowSpeed = 0.5f;
constexpr float kWarningSpeed = 0.3f;

GoalVerdict ended(bool won, bool byGoal, bool lostAtLine = false) {
    return {won ? LevelOutcome::Won : LevelOutcome::Lost, byGoal, lostAtLine};
}
}  // namespace

GoalVerdict judgeGoal(const GoalState& s) {
    switch (s.mode) {
    case MODE_SAVING:
        if (s.rescueLeft == 0) return ended(true, true);
        break;
    case MODE_TOPING:
        if (s.topCount == 0) return ended(true, true);
        break;
    case MODE_TIMING:
        // The empty board decides the outcome, so clearing it just as the clock reaches zero still
        // wins.
        if (s.timeLeft <= 0 || s.boardEmpty) return ended(s.boardEmpty, true);
        break;
    case MODE_DOWNING:
        if (s.boardEmpty || s.sunk) return ended(s.boardEmpty, true, !s.boardEmpty);
        break;
    default:
        break;
    }
    if (s.limitedShots && s.leftToShoot == 0) return ended(false, false);
    return {};
}

ClockTick tickClock(float timeLeft, float dt) {
    ClockTick t;
    t.timeLeft = std::max(timeLeft - dt, 0.0f);
    // Rounds to the nearest second: 10.4 left shows 10 and 10.5 shows 11. The tip stays true for
    // every tick that rounds to its second.
    t.shown = static_cast<unsigned>(t.timeLeft + 0.5f);
    t.tip = t.shown == 60 || t.shown == 30 || t.shown == 10;
    t.countdown = t.shown <= 10;
    return t;
}

DescentTick tickDescent(float bottom, float dangerLine, float warningLine, float slowLine) {
    // The lines are tested from the lowest up, which needs dangerLine <= warningLine <= slowLine.
    if (bottom <= dangerLine) return {0, 3};
    if (bottom <= warningLine) return {kWarningSpeed, 2};
    if (bottom <= slowLine) return {kSlowSpeed, 1};
    return {kFarSpeed, 0};
}
