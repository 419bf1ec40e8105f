/*
 * Checks what a replay needs to repeat a run exactly: a random state that can be saved and
 * restored, cosmetic draws kept apart from the rule draws, a text format that loses nothing, and
 * recorded entry items handed to the level. Random is global state, so tests seed it themselves
 * before they compare draws. sample() builds the recording that the file and playback tests share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/Random.h"
#include "game/battle/LevelWorld.h"
#include "game/app/Replay.h"
#include "game/progress/RecordCipher.h"

using blib::Random;

namespace {
// Draws 100 values, alternating between the helper and lrand, so a state that restored only one of
// the two sources would show in the comparison. It moves the global stream on, so the order of
// calls around it matters.
std::vector<long> draws() {
    std::vector<long> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(Random::intRange(0, 1000000));
        out.push_back(Random::lrand());
    }
    return out;
}

// A small recording with a bit of everything the format holds. It reseeds Random as a side effect.
Replay::File sample() {
    Replay::File f;
    f.stage = 12;
    Random::seed(99);
    f.random = Random::state();
    f.clock = 1700049600.125;
    f.frameWidth = 540;
    f.frameHeight = 960;
    // Little-endian bytes of 1337: 0x0539 is 5 * 256 + 57.
    const uint8_t coins[4] = {0x39, 0x05, 0, 0};
    f.save = {{okname("Coin"), RecordCipher::encode("Coin", coins, 4)}};
    f.entryItems = {true, false, true};
    // Three equal frames, a different one, then an equal one again, so the run-length lines have
    // to cope with both a run and single frames. The count matches endFrame.
    f.frames = {1 / 60.0, 1 / 60.0, 1 / 60.0, 0.0171, 1 / 60.0};
    f.inputs = {{1, 'b', 0, 320.5f, 600.25f}, {1, 'e', 0, 320.5f, 600.25f}, {3, 'd', 37, 0, 0}, {4, 'u', 37, 0, 0},
                {4, 'c', 2, 0, 0}};
    f.endFrame = 5;
    f.endDigest = "0badf00d";
    return f;
}
}  // namespace

TEST(Replay, RandomStateIsTakenWithoutDisturbingAndPutBackExactly) {
    Random::seed(7);
    // One draw past the seed, so the state saved next is not simply that of a fresh seed.
    Random::intRange(0, 9);
    const std::string state = Random::state();
    const std::vector<long> next = draws();
    // Moves the stream somewhere else first; otherwise the draws could match without setState
    // doing anything.
    Random::seed(12345);
    ASSERT_TRUE(Random::setState(state));
    EXPECT_EQ(draws(), next) << "both the helper and lrand48 go on as they did";
    Random::seed(7);
    Random::intRange(0, 9);
    Random::state();
    EXPECT_EQ(draws(), next) << "taking the state changes nothing that comes next";
    const std::string before = Random::state();
    // A state that does not read must be refused whole: the comparison after it shows that the
    // stream was not half changed.
    EXPECT_FALSE(Random::setState("7 1 2"));
    EXPECT_EQ(Random::state(), before);
}

TEST(Replay, DrawsForLooksLeaveTheRuleStreamAlone) {
    Random::seed(7);
    const std::vector<long> plain = draws();
    Random::seed(7);
    std::vector<int> looks;
    for (int i = 0; i < 100; ++i) {
        looks.push_back(Random::lookIntRange(0, 1000000));
        Random::lookUniform01();
    }
    // The looks were drawn between the seed and this call, so one shared stream would have moved
    // on by now.
    EXPECT_EQ(draws(), plain) << "however many cosmetic draws came first, the rules draw the same";
    Random::seed(7);
    std::vector<int> again;
    for (int i = 0; i < 100; ++i) {
        again.push_back(Random::lookIntRange(0, 1000000));
        Random::lookUniform01();
    }
    EXPECT_EQ(again, looks) << "the cosmetic stream repeats under the same seed";
}

TEST(Replay, FilesReadBackAsWrittenAndBadOnesAreRefused) {
    const Replay::File f = sample();
    const std::string text = Replay::write(f);
    Replay::File back;
    std::string error;
    ASSERT_TRUE(Replay::read(text, back, error)) << error;
    EXPECT_EQ(back.stage, f.stage);
    EXPECT_EQ(back.random, f.random);
    EXPECT_EQ(back.clock, f.clock);
    EXPECT_EQ(back.frames, f.frames) << "frame lengths exactly, through the run-length lines";
    EXPECT_EQ(back.save, f.save);
    EXPECT_EQ(back.entryItems, f.entryItems);
    ASSERT_EQ(back.inputs.size(), f.inputs.size());
    for (size_t i = 0; i < f.inputs.size(); ++i) {
        EXPECT_EQ(back.inputs[i].frame, f.inputs[i].frame);
        EXPECT_EQ(back.inputs[i].kind, f.inputs[i].kind);
        EXPECT_EQ(back.inputs[i].id, f.inputs[i].id);
        EXPECT_EQ(back.inputs[i].x, f.inputs[i].x);
        EXPECT_EQ(back.inputs[i].y, f.inputs[i].y);
    }
    EXPECT_EQ(back.endFrame, f.endFrame);
    EXPECT_EQ(back.endDigest, f.endDigest);

    // Returns the text without the line that starts with the prefix. Searching for a line break
    // before it keeps a match inside a line from counting. The erase starts after that break and
    // takes the line's own break along: in "a\nend 5\n" the break is at 1 and the next at 7, so 7
    // - 1 = 6 characters go, from index 2.
    auto without = [&](const std::string& prefix) {
        std::string t = text;
        const size_t at = t.find("\n" + prefix);
        return t.erase(at + 1, t.find('\n', at + 1) - at);
    };
    // Most rows add one bad line to a good file, so that line alone is the cause. The input for
    // frame 0 comes after one for frame 4, 0x1.4p+3 is 1.25 * 8 = 10 seconds, and entry items may
    // only be 0 or 1.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a script", "tap 320 600\n", "not a blib replay"},
        {"a newer version", "blib-replay 2\n" + text.substr(text.find('\n') + 1), "replay version 2"},
        {"no end", without("end "), "cut short"},
        {"no random state", without("random "), "cut short"},
        {"inputs out of order", text + "in 0 b 0 0x0p+0 0x0p+0\n", "out of order"},
        {"a frame of ten seconds", text + "dt 1 0x1.4p+3\n", "out of range"},
        {"an unknown line", text + "cheat on\n", "unknown line"},
        {"an entry item of another kind", text + "items 1 2 0\n", "entry item"},
    };
    for (const auto& c : cases) {
        // Cleared so that the reason found below comes from this read and not from the row before.
        error.clear();
        EXPECT_FALSE(Replay::read(c.text, back, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// A level entered by the replay has no stage-entry dialog: the level's world answers with the items the
// recorded run chose there, and only while the replayed level runs.
TEST(Replay, APlaybackLevelTakesTheRecordedEntryItems) {
    Replay::File f = sample();
    f.random = Random::state();
    std::vector<bool> chosen(3, false);
    Replay::startPlayback(f, false);
    EXPECT_FALSE(Replay::entryItemsForPlayback(chosen)) << "before the board: the dialog is asked";
    // Starting playback is not enough: the recorded items are given out from the creation of the
    // recorded stage until stop().
    Replay::onStageCreated(f.stage);
    ASSERT_TRUE(LevelWorld::game().entryItemSelection(chosen));
    EXPECT_EQ(chosen, f.entryItems);
    Replay::stop();
    std::vector<bool> after(3, false);
    EXPECT_FALSE(Replay::entryItemsForPlayback(after));
    // A refusal must also leave the caller's list as it was.
    EXPECT_EQ(after, std::vector<bool>(3, false));
    blib::Director::destroyInstance();
}
