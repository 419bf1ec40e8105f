/*
 * Drives the keyboard aim with presses, releases and fixed time steps, and checks the angle it
 * reaches. A press moves the angle one step at once, and updates then turn it at a growing speed
 * while the key is held. Positive is right and negative left, and the last test ties the limits to
 * the level's own geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/Battle.h"
#include "game/battle/BattleKeys.h"
#include "game/battle/KeyAim.h"

TEST(KeyAimTest, APressStepsAndAHoldSpeedsUp) {
    KeyAim aim;
    // Wide enough that the limits cannot cut the measured speeds short.
    aim.setLimits(-1000, 1000);
    aim.press(1, false);
    EXPECT_FLOAT_EQ(aim.angle(), KeyAim::kStep);
    // The first second is slower than the second one.
    float before = aim.angle();
    for (int i = 0; i < 60; ++i) aim.update(1.0f / 60, false);
    const float first = aim.angle() - before;
    before = aim.angle();
    for (int i = 0; i < 60; ++i) aim.update(1.0f / 60, false);
    const float second = aim.angle() - before;
    EXPECT_GT(first, KeyAim::kStartSpeed * 0.99f);
    EXPECT_LT(first, KeyAim::kTopSpeed);
    // The speeding up is over within the first second, so the next one covers a full second at top
    // speed.
    EXPECT_NEAR(second, KeyAim::kTopSpeed, 0.5f);
    aim.release(1);
    // Update reports whether the aim is still turning.
    EXPECT_FALSE(aim.update(1.0f / 60, false));
}

TEST(KeyAimTest, TheFineModifierTakesQuarterSteps) {
    KeyAim coarse, fine;
    coarse.press(-1, false);
    fine.press(-1, true);
    EXPECT_FLOAT_EQ(fine.angle(), coarse.angle() * KeyAim::kFine);
    for (int i = 0; i < 30; ++i) {
        coarse.update(1.0f / 60, false);
        fine.update(1.0f / 60, true);
    }
    EXPECT_NEAR(fine.angle(), coarse.angle() * KeyAim::kFine, 1e-3);
}

TEST(KeyAimTest, PressingTheOtherWayTakesOverAndReleasingTheFirstDoesNotStopIt) {
    KeyAim aim;
    aim.press(1, false);
    aim.press(-1, false);
    // Right is no longer the active direction, so letting go of it must leave the turn to the left
    // alone.
    aim.release(1);
    EXPECT_TRUE(aim.update(0.1f, false));
    EXPECT_LT(aim.angle(), 0.0f);
}

TEST(KeyAimTest, TheAngleStaysInsideWhatTheLevelAccepts) {
    const float left = BattleKeys::leftLimit(), right = BattleKeys::rightLimit();
    // The level refuses an aim whose line meets a wall margin at or below kLowestWallHit.
    auto wallHeight = [](float deg) {
        const blib::Vec2 p = BattleKeys::aimPoint(deg), d = p - Battle::S;
        const float wall = d.x < 0 ? Battle::kWallMargin : Battle::W - Battle::kWallMargin;
        // Extends the line from the launcher through the aim point to the wall: slope times
        // horizontal distance, plus the launcher's height.
        return d.y / d.x * (wall - Battle::S.x) + Battle::S.y;
    };
    EXPECT_GT(wallHeight(left), Battle::kLowestWallHit);
    EXPECT_GT(wallHeight(right), Battle::kLowestWallHit);
    EXPECT_LT(wallHeight(left - 1), Battle::kLowestWallHit);  // the limits are near the real edge
    EXPECT_LT(wallHeight(right + 1), Battle::kLowestWallHit);
    KeyAim aim;
    aim.setLimits(left, right);
    aim.press(1, false);
    // Ten seconds of holding, enough to run into the limit and stay there.
    for (int i = 0; i < 600; ++i) aim.update(1.0f / 60, false);
    EXPECT_FLOAT_EQ(aim.angle(), right);
    aim.press(-1, false);
    for (int i = 0; i < 600; ++i) aim.update(1.0f / 60, false);
    EXPECT_FLOAT_EQ(aim.angle(), left);
    // Straight up is straight above the launcher.
    EXPECT_NEAR(BattleKeys::aimPoint(0).x, Battle::S.x, 1e-3);
}
