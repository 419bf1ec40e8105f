#include <gtest/gtest.h>

#include <algorithm>

#include "game/battle/BattleKeys.h"
#include "game/battle/TrackBall.h"
#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
constexpr Vec2 S = Battle::S;

class AimTest : public ::testing::Test, public BattleHarness {
protected:
    void TearDown() override { close(); }
    float topDot() const {
        float y = -1;
        for (const auto& d : battle->dots()) y = std::max(y, d->getPositionY());
        return y;
    }
};

// Four full rows: the straight shot from the launcher ends under the column it runs into.
const std::vector<std::vector<uint32_t>> kFourRows = {
    {1, 1, 1, 2, 2, 3, 2, 1, 1, 1, 3}, {1, 3, 1, 1, 2, 1, 2, 2, 1, 1},
    {1, 1, 1, 2, 1, 2, 1, 2, 1, 3, 1}, {1, 1, 2, 1, 2, 2, 2, 1, 1, 3}};
}  // namespace

TEST_F(AimTest, StraightUpEndsAtTheLaunchersXUnderTheBoardWithNoWallPoint) {
    open(proto(kFourRows));
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(0, 300)));
    EXPECT_TRUE(battle->aim().bounces.empty());
    EXPECT_FLOAT_EQ(battle->aim().end.x, 320);
    // The path runs into (3, 5); the cell it last passed is the first row below the board.
    EXPECT_EQ(battle->aim().aimedId, stage->grid[3][5]->id);
    EXPECT_EQ(battle->target().row, 4);
    EXPECT_EQ(battle->target().row, battle->rowCount());
    EXPECT_EQ(battle->target().col, 5);
    EXPECT_FALSE(battle->dots().empty());
}

TEST_F(AimTest, StraightUpOnAnEmptyColumnEndsAtTheTop) {
    open(proto({{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}}));
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(0, 10)));
    EXPECT_EQ(battle->aim().aimedId, 0);
    EXPECT_FLOAT_EQ(battle->aim().end.x, 320);
    EXPECT_FLOAT_EQ(battle->aim().end.y, Battle::H - 28);
    EXPECT_EQ(battle->target().row, 0);
    EXPECT_EQ(battle->target().col, 5);
}

TEST_F(AimTest, TheWallMustBeMetAbove150) {
    open(proto(kFourRows));
    struct Case {
        Vec2 finger;
        bool accepted;
    };
    // The line from the launcher through these points meets the wall margin (x 28 or 588) at y = 150
    // exactly, or just above it.
    const Case cases[] = {{{588, 150}, false}, {{28, 150}, false}, {{588, 150.01f}, true}, {{28, 150.01f}, true},
                          {S, false},          {{320, 20}, false}, {{400, 60}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << "," << c.finger.y);
        EXPECT_EQ(battle->drawDashed(S, c.finger), c.accepted);
        EXPECT_EQ(battle->dots().empty(), !c.accepted);
    }
    ASSERT_TRUE(battle->drawDashed(S, {588, 150.01f}));
    ASSERT_FALSE(battle->aim().bounces.empty());
    EXPECT_FLOAT_EQ(battle->aim().bounces[0].x, 588);
    EXPECT_GT(battle->aim().bounces[0].y, 150);
}

TEST_F(AimTest, WithoutTheLineItemTheDotsStop30PastTheFirstWallPoint) {
    open(proto({{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}));
    // A shallow aim that crosses the layer several times before it reaches the board.
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(268, 90)));
    ASSERT_GE(battle->aim().bounces.size(), 3u);
    const Vec2 b = battle->aim().bounces[0];
    const float end = b.y + 30 * (b - S).normalized().y;
    EXPECT_FLOAT_EQ(battle->dashEnd(), end);
    EXPECT_LE(topDot(), end);
    EXPECT_GT(topDot(), end - 30);

    battle->longAim = true;
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(268, 90)));
    EXPECT_FLOAT_EQ(battle->dashEnd(), battle->aim().end.y);
    EXPECT_GT(topDot(), battle->aim().bounces.back().y);
    for (const auto& d : battle->dots()) {
        EXPECT_GE(d->getPositionX(), 28);
        EXPECT_LE(d->getPositionX(), 588);
    }
}

TEST_F(AimTest, TheDotsFlowAndAreReusedFromThePool) {
    open(proto(kFourRows));
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(40, 300)));
    const size_t n = battle->dots().size();
    TrackBall* kept = battle->dots().front().get();
    const Vec2 first = kept->getPosition();
    frame(3);
    // Two units a tick along the line, and a new dot behind it once it has left the launcher.
    EXPECT_GT(kept->getPositionY(), first.y + 2 * battle->aim().dir.y);
    EXPECT_NEAR(kept->getPosition().distance(first), 6, 2.01);
    // Aiming elsewhere moves the dots instead of making new ones.
    kept = battle->dots().front().get();
    ASSERT_TRUE(battle->drawDashed(S, S + Vec2(-40, 300)));
    EXPECT_EQ(battle->dots().front().get(), kept);
    EXPECT_NEAR(static_cast<double>(battle->dots().size()), static_cast<double>(n), 2);
}

TEST_F(AimTest, AnInvalidAimIsIgnoredAndReleasingItFiresNothing) {
    open(proto(kFourRows));
    ASSERT_TRUE(startPlaying());
    touch(0, {320, 20});  // below the launcher: not claimed
    EXPECT_EQ(battle->touchState, 1);
    EXPECT_TRUE(battle->dots().empty());
    touch(2, {320, 20});

    touch(0, {320, 500});
    EXPECT_EQ(battle->touchState, 0);
    EXPECT_FALSE(battle->dots().empty());
    touch(1, {600, 100});  // turns invalid
    EXPECT_EQ(battle->touchState, 2);
    EXPECT_TRUE(battle->dots().empty());
    touch(2, {600, 100});
    EXPECT_EQ(battle->touchState, 1);
    EXPECT_EQ(battle->shotsFired, 0);
    EXPECT_EQ(battle->state, AIMING);
}

TEST_F(AimTest, AStepLandingExactlyOnTheLeftMarginBouncesOffTheLeftWall) {
    // 120 degrees from the launcher: the unit steps from x = 296 reach x = 28 exactly on the first leg.
    open(proto(kFourRows));
    ASSERT_TRUE(battle->drawDashed(Battle::S, Vec2(19.9999695f, 615.615234f)));
    ASSERT_FALSE(battle->aim().bounces.empty());
    EXPECT_EQ(battle->aim().bounces[0].x, Battle::kWallMargin);
    EXPECT_GT(battle->aim().bounces[0].y, Battle::kLowestWallHit);
    // Every leg of an accepted aim rises, so the path reaches the board after a few walls.
    EXPECT_LE(battle->aim().bounces.size(), 16u);
}

// The first stages' finger hint goes with the player's next touch. A shot fired from the keyboard (or a
// controller) reaches the level without a touch, and must take the hint away as well.
TEST_F(AimTest, TheFirstStagesFingerHintGoesWithTheNextShotByTouchOrByKey) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by key" : "by touch");
        STAGE_PROTO p = proto(kFourRows);
        p.id = 1;
        open(p);
        tap(Vec2(308, 600));  // the objective view; the hint comes up as it goes
        for (int i = 0; i < 600 && battle->state != AIMING; ++i) frame();
        ASSERT_EQ(battle->state, AIMING);
        ASSERT_TRUE(battle->showsFingerHint());
        if (byKey) {
            BattleKeys keys;
            EXPECT_TRUE(keys.onKey(battle, blib::KeyCode::SPACE, true, false));
        } else {
            tap(S + Vec2(0, 300));
        }
        frame();
        EXPECT_FALSE(battle->showsFingerHint());
        EXPECT_EQ(battle->state, FLYING);
        close();
    }
}
