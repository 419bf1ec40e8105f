/*
 * Runs a real level through the harness and checks what it asks of the world around it. A
 * recording LevelWorld is handed to the battle after the level is opened, and from then on
 * requests are written down as text in the order they arrive. The tests then drive the level by
 * touches, time and button handlers and compare the text with what they expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/battle/LevelWorld.h"
#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
// Writes down what the level asks of its world, one line a call.
class RecordingWorld final : public LevelWorld {
public:
    std::vector<std::string> calls;
    // Kept apart from calls, so that sound effects do not break up the exact sequences the tests
    // compare.
    std::vector<std::string> sounds;

    void cacheSound(const char*) override {}
    void playSound(const char* file) override { sounds.emplace_back(file); }
    void playMusic(const char* file) override { calls.push_back(std::string("music ") + file); }
    void pauseMusic() override { calls.emplace_back("pause music"); }
    void missionBegun(unsigned stage) override { calls.push_back("begun " + std::to_string(stage)); }
    void missionEnded(unsigned stage, bool won) override {
        calls.push_back((won ? "won " : "failed ") + std::to_string(stage));
    }
    void itemUsed(const char* item, unsigned stage) override {
        calls.push_back(std::string("item ") + item + " " + std::to_string(stage));
    }
    void openResult(bool won) override { calls.emplace_back(won ? "open win" : "open failure"); }
    void openPause() override { calls.emplace_back("open pause"); }
    void openItemPurchase(int item, unsigned stage, bool isBomb) override {
        calls.push_back("purchase " + std::to_string(item) + " " + std::to_string(stage) + (isBomb ? " bomb" : ""));
    }
    bool entryItemSelection(std::vector<bool>&) override { return false; }
    void handPage(int, Battle&) override {}
    // A default record, and saveResult drops what it is given, so no progress carries over between
    // levels.
    StageRecord stageRecord(unsigned) override { return {}; }
    void saveResult(unsigned, const ResultRecord&) override {}
    void markLifeReturned() override { calls.emplace_back("life returned"); }
    void markNextStageOpened() override { calls.emplace_back("next stage"); }
    void uploadScore(int total) override { calls.push_back("upload " + std::to_string(total)); }
};

class LevelWorldTest : public ::testing::Test, public BattleHarness {
protected:
    // TearDown runs before the fixture's members are destroyed, so world still exists while the
    // harness closes.
    void TearDown() override { close(); }
    RecordingWorld world;
};

// Rows of 11 and 10 bubbles, cycling through the colours so that no two side by side in a row
// match.
const std::vector<std::vector<uint32_t>> kTwoRows = {{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}, {2, 3, 4, 5, 1, 2, 3, 4, 5, 1}};
}  // namespace

TEST_F(LevelWorldTest, TheLastShotMissedEndsTheMissionAndTheFailurePageComesASecondLater) {
    // One shot, a colour that matches nothing under the launcher: the level is lost when it docks.
    open(proto(kTwoRows, LONG_FIRST, {4}, 1));
    battle->setOutside(world);
    ASSERT_TRUE(startPlaying());
    touch(0, Battle::S + Vec2(0, 300));
    touch(2, Battle::S + Vec2(0, 300));
    // Has to cover the shot's flight as well as the wait for the failure page, or "open failure"
    // would be missing from the end of the list.
    seconds(1.5);
    ASSERT_EQ(battle->state, LOST);
    EXPECT_EQ(std::count(world.sounds.begin(), world.sounds.end(), "s_shoot.mp3"), 1);
    const std::vector<std::string> expected = {"pause music", "failed 7", "open failure"};
    // Takes the last three calls, since earlier ones are not of interest here. The min keeps the
    // start inside the vector when fewer were made; the comparison then fails instead of reading
    // out of bounds.
    std::vector<std::string> ending(world.calls.end() - std::min<size_t>(3, world.calls.size()), world.calls.end());
    EXPECT_EQ(ending, expected);
}

TEST_F(LevelWorldTest, AnItemWithoutStockAsksToBeBoughtAndPauseOpensThePausePage) {
    open(proto(kTwoRows));
    battle->setOutside(world);
    ASSERT_TRUE(startPlaying());
    // The stock of a fresh save is empty: every tap asks for the purchase; the bomb's page is told the stage.
    for (int item : {0, 4}) battle->onClickItem(item);
    battle->onClickPause(nullptr);
    const std::vector<std::string> expected = {"purchase 0 7", "purchase 4 7 bomb", "open pause"};
    // The whole list is compared, so any further recorded call, such as music or a begun mission,
    // would fail the test.
    EXPECT_EQ(world.calls, expected);
    // One click sound for each of the two item taps and one for pause.
    EXPECT_EQ(std::count(world.sounds.begin(), world.sounds.end(), "s_click.mp3"), 3);
}
