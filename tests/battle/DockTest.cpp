#include <gtest/gtest.h>

#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
class DockTest : public ::testing::Test, public BattleHarness {
protected:
    void TearDown() override { close(); }
    RC dockAt(blib::Node* touched, Vec2 p, RC from = {}) { return battle->dockCell(touched, p, from); }
};
const std::vector<uint32_t> kFullLong(11, 1);
const std::vector<uint32_t> kFullShort(10, 2);
}  // namespace

TEST_F(DockTest, TheTopWallPicksTheColumnUnderTheContact) {
    struct Case {
        uint32_t firstRowType;
        float x;
        RC cell;
    };
    // x 600 on a short row gives the quotient 10.2, limited to the row's last column 9.
    const Case cases[] = {{LONG_FIRST, 27, {0, 0}}, {LONG_FIRST, 600, {0, 10}}, {LONG_FIRST, 300, {0, 5}},
                          {SHORT_FIRST, 600, {0, 9}}, {SHORT_FIRST, 27, {0, 0}}, {SHORT_FIRST, 300, {0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.firstRowType << " x " << c.x);
        open(proto({std::vector<uint32_t>(c.firstRowType == LONG_FIRST ? 11 : 10, 0)}, c.firstRowType));
        EXPECT_EQ(dockAt(battle->topNode(), {c.x, Battle::H - 28}), c.cell);
        close();
    }
}

TEST_F(DockTest, TheTopWallOverATakenCellDocksBesideThatBubble) {
    open(proto({{0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}}));
    // Over (0, 5), a little to its left: (0, 4) is nearer than (0, 6) or the row below.
    const Vec2 centre = battle->cellCentre(0, 5);
    EXPECT_EQ(dockAt(battle->topNode(), centre - Vec2(10, -5)), (RC{0, 4}));
}

TEST_F(DockTest, EqualDistancesKeepTheEarlierNeighbourAndNoRowAboveTheTop) {
    open(proto({kFullLong, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    BLIB* touched = stage->grid[0][5];
    // Straight under the bubble: (1, 5) and (1, 4) are as far; a long row tries (r + 1, c) first.
    const Vec2 under = battle->cellCentre(0, 5) - Vec2(0, 40);
    EXPECT_EQ(dockAt(touched, under), (RC{1, 5}));
    // Above a top-row bubble the row above does not exist: the row under it is chosen, never row −1.
    EXPECT_EQ(dockAt(touched, battle->cellCentre(0, 5) + Vec2(0, 30)).row, 1);

    BLIB* filler = BLIB::create(900, {0, 2, 1, 5, 0});
    battle->addBlib(filler, getLPosByRC(1, 5, battle->gridNode(), LONG_FIRST));
    stage->addBlib(1, 5, filler);
    EXPECT_EQ(dockAt(touched, under), (RC{1, 4}));
}

TEST_F(DockTest, ShortRowNeighboursAreTriedInTheirOwnOrder) {
    open(proto({kFullLong, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    BLIB* touched = stage->grid[1][4];
    // Under a short-row bubble the row below is tried as c + 1, then c.
    const Vec2 under = battle->cellCentre(1, 4) - Vec2(0, 40);
    EXPECT_EQ(dockAt(touched, under), (RC{2, 5}));
    EXPECT_EQ(dockAt(touched, battle->cellCentre(1, 4) - Vec2(40, 0)), (RC{1, 3}));
}

TEST_F(DockTest, WithNoFreeNeighbourTheTargetStays) {
    open(proto({kFullLong, kFullShort, kFullLong}));
    EXPECT_EQ(dockAt(stage->grid[1][4], battle->cellCentre(1, 4) + Vec2(3, 3), {7, 3}), (RC{7, 3}));
}

TEST_F(DockTest, DockingPlacesTheShotInItsCellAndRefillsTheLauncher) {
    // Whatever colour the launcher turns the shot into (one the board holds), (2, 6) makes at most a pair.
    open(proto({kFullLong, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}}, LONG_FIRST, {3, 4, 5}));
    ASSERT_TRUE(startPlaying());
    BLIB* shot = battle->current();
    BLIB* following = battle->next();
    ASSERT_NE(shot, nullptr);
    ASSERT_FALSE(stage->waitBlibs.empty());
    BLIB* waiting = stage->waitBlibs.front();
    battle->busy = 1;
    battle->state = FLYING;
    stage->readyBlibs.pop_front();  // as the shot does when it fires
    battle->dock(shot, {2, 6});
    EXPECT_EQ(stage->grid[2][6], shot);
    EXPECT_EQ(shot->getParent(), battle->gridNode());
    EXPECT_EQ(shot->getPosition(), getLPosByRC(2, 6, battle->gridNode(), LONG_FIRST));
    EXPECT_EQ(shot->body->getTag(), BLIB::TAG_BOARD);
    EXPECT_EQ(shot->body->getGroup(), -1);
    EXPECT_EQ(battle->busy, 0);
    EXPECT_EQ(battle->state, AIMING);
    EXPECT_EQ(battle->current(), following);
    EXPECT_EQ(battle->next(), waiting);
    EXPECT_EQ(waiting->getParent(), battle);
    EXPECT_EQ(waiting->getPosition(), Battle::N);
}

TEST_F(DockTest, BubblesFreedByTheBlowUpStayReadableUntilTheDockIsDone) {
    // The shot lands beside a lead: its explosion clears a hidden bubble, which the blow-up frees at once
    // (it has no burst to play), while the dock still walks the cleared list. Under AddressSanitizer the
    // old code read it after it was freed.
    STAGE_PROTO p = proto({{8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    p.rows[0][1].buff = BUFF_HIDE;
    open(p);
    ASSERT_TRUE(startPlaying());
    BLIB* shot = battle->current();
    ASSERT_NE(shot, nullptr);
    const uint16_t hiddenId = stage->grid[0][1]->id;
    battle->busy = 1;
    battle->state = FLYING;
    stage->readyBlibs.pop_front();
    battle->dock(shot, {1, 0});
    EXPECT_EQ(stage->grid[0][0], nullptr);
    EXPECT_EQ(stage->grid[0][1], nullptr);
    EXPECT_EQ(stage->getBlib(hiddenId), nullptr);
    EXPECT_EQ(battle->fallingIds.count(hiddenId), 0u);
    seconds(1);
    EXPECT_TRUE(stage->blibs.empty());
}
