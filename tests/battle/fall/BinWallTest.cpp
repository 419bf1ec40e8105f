// Falling bubbles and the bins' walls: nothing stays balanced on a wall's top end.
#include <gtest/gtest.h>

#include "engine/physics/PhysicsBody.h"
#include "tests/battle/BattleHarness.h"

using blib::Vec2;

class BinWallTest : public ::testing::Test {
protected:
    void TearDown() override { h.close(); }
    BattleHarness h;
};

// Found by the level fuzzer (blib-sim --fuzz, seed 1155): two bubbles came to rest on the top end of the
// wall between the third and fourth bins, and the won level waited for them for ever.
TEST_F(BinWallTest, ABubbleAtRestOnABinWallsTopEndFallsIntoABin) {
    Battle* battle = h.open(BattleHarness::proto({{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 3}}));
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(h.startPlaying());
    for (const Vec2 top : {Vec2(364, 28), Vec2(255, 28)}) {  // above the ends (364, 0) and (255, 0)
        SCOPED_TRACE(top.x);
        BLIB* b = h.stage->grid[1][0] ? h.stage->grid[1][0] : h.stage->grid[1][1];
        ASSERT_NE(b, nullptr);
        std::vector<BLIB*> fall{b};
        battle->fallingIds.insert(b->id);
        battle->clearBlibs(fall);
        battle->blibFall(fall, nullptr);
        h.frame(2);  // the fall starts on the next frame
        ASSERT_NE(b->body, nullptr);
        b->body->setPosition(battle->convertToWorldSpace(top));
        b->body->setVelocity(Vec2());
        const uint16_t id = b->id;
        for (int i = 0; i < 600 && battle->fallingIds.count(id); ++i) h.frame();
        EXPECT_EQ(battle->fallingIds.count(id), 0u) << "the bubble is still falling, or balanced";
    }
}
