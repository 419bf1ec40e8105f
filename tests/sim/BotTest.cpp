#include <gtest/gtest.h>

#include "tests/battle/BattleHarness.h"
#include "tools/sim/Bot.h"

namespace {
class BotTest : public ::testing::Test, public BattleHarness {
protected:
    void TearDown() override { close(); }
};
}  // namespace

TEST_F(BotTest, TheGreedyBotAimsWhereTheShotMakesAGroupOfThree) {
    // Colour 1 hangs as a pair at (1, 8) and (1, 9); every other bubble is colour 2, and every launcher
    // bubble is colour 1. The only cells that join three are beside that pair.
    open(proto({{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 1, 1}}, LONG_FIRST,
               std::vector<uint32_t>(8, 1)));
    ASSERT_TRUE(startPlaying());
    ASSERT_EQ(battle->current()->value, 1);
    auto bot = Bot::create("greedy");
    ASSERT_TRUE(bot);
    const blib::Vec2 aim = bot->chooseAim(*battle);
    ASSERT_TRUE(battle->drawDashed(Battle::S, aim));
    const RC target{battle->target().row, battle->target().col};
    // The row-2 cells under the pair: (2, 8), (2, 9) and (2, 10) touch at least one of the two.
    EXPECT_EQ(target.row, 2);
    EXPECT_GE(target.col, 8);
}

TEST(BotNames, OnlyKnownBotsExist) {
    EXPECT_TRUE(Bot::create("greedy"));
    EXPECT_TRUE(Bot::create("random"));
    EXPECT_FALSE(Bot::create("oracle"));
}
