// A shot whose aim ends on a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/battle/BattleHarness.h"

using blib::Vec2;

class WallEndTest : public ::testing::Test {
protected:
    void TearDown() override { h.close(); }
    BattleHarness h;
};

// Found by the level fuzzer (blib-sim --fuzz, seed 300118): on a short top row of ten, an aim at 153.99°
// bounces three times and meets the board right at the left wall, so its last wall point is its end; the
// shot's last leg had no direction and it stood in the air, the level stuck in FLYING.
TEST_F(WallEndTest, AShotWhoseAimEndsOnItsLastWallPointStillDocks) {
    Battle* battle = h.open(BattleHarness::proto({{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}}, SHORT_FIRST));
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(h.startPlaying());
    const float a = 153.99f * 3.14159265f / 180;
    const Vec2 finger = Battle::S + Vec2(std::cos(a), std::sin(a)) * 600;
    h.touch(0, finger);
    h.touch(1, finger);
    ASSERT_EQ(battle->touchState, 0);
    ASSERT_FALSE(battle->aim().bounces.empty());
    ASSERT_LT(battle->aim().end.distance(battle->aim().bounces.back()), 1.0f) << "the aim no longer ends on a wall";
    const uint16_t row = battle->target().row, col = battle->target().col;
    h.touch(2, finger);
    ASSERT_EQ(battle->state, FLYING);
    for (int i = 0; i < 300 && battle->state == FLYING; ++i) h.frame();
    EXPECT_NE(battle->state, FLYING) << "the shot never docked";
    EXPECT_EQ(battle->target().row, row);
    EXPECT_EQ(battle->target().col, col);
}
