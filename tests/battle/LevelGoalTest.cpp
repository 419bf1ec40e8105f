/*
 * Checks the rules that decide a running level, using plain values in place of a board. judgeGoal
 * turns a snapshot of the level into an outcome and the reason for it, tickClock advances the
 * timer of a timed level, and tickDescent gives the sinking speed from the height of the board's
 * lowest edge. The rows concentrate on ties and exact boundaries, where a changed comparison or
 * order of checks would show.
 */
#include <gtest/gtest.h>

#include "game/battle/Battle.h"
#include "game/battle/LevelGoal.h"

namespace {
// A level in full swing: no goal is met and nothing is lost in the modes tested, so a row's
// outcome comes from the fields it changes. The fields not set here keep their defaults, and the
// out-of-shots rows depend on shots being limited by default.
GoalState standing(StageMode mode) {
    GoalState s;
    s.mode = mode;
    s.leftToShoot = 3;
    s.topCount = 4;
    s.rescueLeft = 2;
    s.timeLeft = 20;
    return s;
}
}  // namespace

TEST(LevelGoalTest, EachModesGoalComesBeforeTheShotsRunningOut) {
    using O = LevelOutcome;
    const struct {
        const char* what;
        GoalState s;
        LevelOutcome outcome;
        // byGoal is about the cause, not about winning: running out of time is a loss by goal,
        // running out of shots is not. lostAtLine is set just for the descent that sinks without
        // being cleared.
        bool byGoal, lostAtLine;
    } cases[] = {
        {"top row still there", standing(MODE_TOPING), O::Playing, false, false},
        {"top row cleared", [] { auto s = standing(MODE_TOPING); s.topCount = 0; return s; }(), O::Won, true, false},
        {"top row cleared by the last bubble",
         [] { auto s = standing(MODE_TOPING); s.topCount = 0; s.leftToShoot = 0; return s; }(), O::Won, true, false},
        {"out of shots", [] { auto s = standing(MODE_TOPING); s.leftToShoot = 0; return s; }(), O::Lost, false, false},
        {"every target saved", [] { auto s = standing(MODE_SAVING); s.rescueLeft = 0; return s; }(), O::Won, true, false},
        {"an empty board does not save targets",
         [] { auto s = standing(MODE_SAVING); s.boardEmpty = true; return s; }(), O::Playing, false, false},
        {"timed: board cleared", [] { auto s = standing(MODE_TIMING); s.boardEmpty = true; return s; }(), O::Won, true, false},
        {"timed: time up", [] { auto s = standing(MODE_TIMING); s.timeLeft = 0; return s; }(), O::Lost, true, false},
        {"timed: unlimited shots never run out",
         [] { auto s = standing(MODE_TIMING); s.limitedShots = false; s.leftToShoot = 0; return s; }(), O::Playing,
         false, false},
        {"descent: board cleared", [] { auto s = standing(MODE_DOWNING); s.boardEmpty = true; return s; }(), O::Won, true, false},
        {"descent: the line reached", [] { auto s = standing(MODE_DOWNING); s.sunk = true; return s; }(), O::Lost, true, true},
        {"descent: cleared as it reaches the line",
         [] { auto s = standing(MODE_DOWNING); s.sunk = true; s.boardEmpty = true; return s; }(), O::Won, true, false},
        {"descent: out of shots above the line",
         [] { auto s = standing(MODE_DOWNING); s.leftToShoot = 0; return s; }(), O::Lost, false, false},
    };
    for (const auto& c : cases) {
        // The order of checks shows in the ties. A top row cleared with 0 shots left is Won, and a
        // descent board that is both sunk and empty is Won too, so clearing comes before the line.
        const GoalVerdict v = judgeGoal(c.s);
        EXPECT_EQ(v.outcome, c.outcome) << c.what;
        EXPECT_EQ(v.byGoal, c.byGoal) << c.what;
        EXPECT_EQ(v.lostAtLine, c.lostAtLine) << c.what;
    }
}

TEST(LevelGoalTest, TheClockRoundsItsSecondsTipsAtSixtyThirtyTenAndCountsDownFromTen) {
    const struct {
        float before, dt;
        float after;
        unsigned shown;
        // The tip belongs to the moment the shown number reaches 60, 30 or 10, the countdown to
        // shown values from 10 down. Going from 11 to 10 sets both, from 10 to 9 the countdown
        // alone.
        bool tip, countdown;
    } cases[] = {
        {61.0f, 1.0f, 60.0f, 60, true, false},  {60.6f, 1.0f, 59.6f, 60, true, false},
        {45.0f, 1.0f, 44.0f, 44, false, false}, {11.0f, 1.0f, 10.0f, 10, true, true},
        {10.0f, 1.0f, 9.0f, 9, false, true},    {0.5f, 1.0f, 0.0f, 0, false, true},
    };
    for (const auto& c : cases) {
        // The shown value is rounded while timeLeft keeps its fraction: 60.6 less 1 leaves 59.6
        // and shows 60. The time stops at zero, so 0.5 less 1 gives 0 and not -0.5.
        const ClockTick t = tickClock(c.before, c.dt);
        EXPECT_FLOAT_EQ(t.timeLeft, c.after) << c.before;
        EXPECT_EQ(t.shown, c.shown) << c.before;
        EXPECT_EQ(t.tip, c.tip) << c.before;
        EXPECT_EQ(t.countdown, c.countdown) << c.before;
    }
}

TEST(LevelGoalTest, TheDescentSlowsPastEachLineAndStopsAtTheDangerLine) {
    const float danger = Battle::kDangerLine, warning = Battle::kWarningLine, slow = Battle::kSlowLine;
    const struct {
        // Falls as the board sinks, so the slow line is met first, then the warning line, then the
        // danger line.
        float bottom;
        float sink;
        int line;
    } cases[] = {
        {700, 0.8f, 0},        {slow + 0.01f, 0.8f, 0}, {slow, 0.5f, 1},   {warning + 0.01f, 0.5f, 1},
        {warning, 0.3f, 2},    {danger + 0.01f, 0.3f, 2}, {danger, 0.0f, 3}, {danger - 50, 0.0f, 3},
    };
    for (const auto& c : cases) {
        // A line counts as reached when the bottom is exactly on it: at the slow line the sink is
        // already 0.5, 0.01 above it still 0.8. The three lines are plain floats, so swapping two
        // of them would still compile.
        const DescentTick t = tickDescent(c.bottom, danger, warning, slow);
        EXPECT_FLOAT_EQ(t.sink, c.sink) << c.bottom;
        EXPECT_EQ(t.lineState, c.line) << c.bottom;
    }
}
