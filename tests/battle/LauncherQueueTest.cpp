#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/LauncherQueue.h"
#include "tests/board/RuleBoard.h"

namespace {
// A board model with the launcher's queue behind it: `ready` and `waiting` are the values of the bubbles
// in the ready and wait queues, front first.
class LauncherQueueTest : public RuleBoard {
protected:
    void queue(const std::vector<uint8_t>& ready, const std::vector<uint8_t>& waiting) {
        for (uint8_t v : ready) stage->readyBlibs.push_back(launcherBubble(v));
        for (uint8_t v : waiting) stage->waitBlibs.push_back(launcherBubble(v));
    }
    // The model owns its queued bubbles and releases them as it goes.
    BLIB* launcherBubble(uint8_t value) {
        BLIB* b = make(value);
        b->retain();
        return b;
    }
    // What the level does with a fired shot: it leaves the queue's front and the launcher, and the model's
    // reference goes with it (in the level the layer has taken the bubble over).
    void fire() {
        BLIB* shot = stage->readyBlibs.front();
        stage->readyBlibs.pop_front();
        launcher.fired(launcher.loaded());
        shot->release();
    }
    static int value(const BLIB* b) { return b ? b->value : -1; }

    LauncherQueue launcher;
};
}  // namespace

TEST_F(LauncherQueueTest, LoadingTakesTheFirstTwoAndAQueueOfOneIsRefilledFirst) {
    const struct {
        const char* what;
        std::vector<uint8_t> ready, waiting;
        int loaded, next;
    } cases[] = {
        {"two ready", {1, 2}, {3}, 1, 2},
        {"one ready and one waiting", {1}, {2, 3}, 1, 2},
        {"one ready and none waiting", {1}, {}, 1, -1},
        {"none left", {}, {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshBoard();
        board({"1 2 3 4 5"});
        queue(c.ready, c.waiting);
        launcher = LauncherQueue();
        launcher.load(*stage);
        EXPECT_EQ(value(launcher.loaded()), c.loaded);
        EXPECT_EQ(value(launcher.next()), c.next);
    }
}

TEST_F(LauncherQueueTest, AfterAShotTheNextIsLoadedAndTheQueueSendsOneMore) {
    board({"1 2 3 4 5"});
    queue({1, 2}, {3, 4});
    launcher.load(*stage);
    fire();
    EXPECT_EQ(launcher.loaded(), nullptr) << "nothing is loaded between the dock and the refill";
    launcher.refill(*stage);
    EXPECT_EQ(value(launcher.loaded()), 2);
    EXPECT_EQ(value(launcher.next()), 3);
    fire();
    launcher.refill(*stage);
    fire();
    launcher.refill(*stage);
    EXPECT_EQ(value(launcher.loaded()), 4);
    EXPECT_EQ(launcher.next(), nullptr);
    fire();
    launcher.refill(*stage);
    EXPECT_EQ(launcher.loaded(), nullptr) << "the launcher has run out";
}

TEST_F(LauncherQueueTest, ALoadedColourTheBoardNoLongerHoldsIsReplacedByOneItHolds) {
    board({"2 2 . . 4"});
    queue({2, 5}, {5});
    launcher.load(*stage);
    fire();
    launcher.refill(*stage);
    EXPECT_TRUE(value(launcher.loaded()) == 2 || value(launcher.loaded()) == 4) << value(launcher.loaded());
    // Specials are sent as they are.
    freshBoard();
    board({"2"});
    queue({1, VALUE_FIREBALL}, {});
    launcher = LauncherQueue();
    launcher.load(*stage);
    fire();
    launcher.refill(*stage);
    EXPECT_EQ(value(launcher.loaded()), VALUE_FIREBALL);
}

TEST_F(LauncherQueueTest, ASwapChangesPlacesInTheQueueTooAndWaitsForTheLastToLand) {
    board({"1 2 3"});
    queue({1, 2}, {3});
    launcher.load(*stage);
    ASSERT_TRUE(launcher.swap(*stage));
    EXPECT_EQ(value(launcher.loaded()), 2);
    EXPECT_EQ(value(launcher.next()), 1);
    EXPECT_EQ(stage->readyBlibs.front(), launcher.loaded()) << "the next shot fires what is loaded";
    launcher.setSwapping(true);
    EXPECT_FALSE(launcher.swap(*stage)) << "a swap under way";
    EXPECT_EQ(value(launcher.loaded()), 2);
    launcher.setSwapping(false);
    EXPECT_TRUE(launcher.swap(*stage));
    EXPECT_EQ(value(launcher.loaded()), 1);

    fire();
    launcher.refill(*stage);  // 2 loaded, 3 next
    fire();
    launcher.refill(*stage);  // 3 loaded, nothing behind
    EXPECT_FALSE(launcher.swap(*stage)) << "nothing to swap with";
    EXPECT_EQ(value(launcher.loaded()), 3);
}

TEST_F(LauncherQueueTest, ColourChangersTakeAColourTheBoardHoldsAndTheRoundIsAnnounced) {
    // Changers are defined as 13 and placed as a colour; the model keeps their ids.
    board({"1 2 3 3"});
    for (BLIB* changer : {at(0, 0), at(0, 1)}) stage->changeIds.insert(changer->id);
    for (int round = 0; round < 5; ++round) {
        EXPECT_TRUE(recolourChangers(*stage));
        // Never 4 or 5, which the board does not hold.
        for (BLIB* changer : {at(0, 0), at(0, 1)})
            EXPECT_TRUE(changer->value >= 1 && changer->value <= 3) << int(changer->value);
        // Every colour on the board is counted once per bubble.
        int counted = 0;
        for (uint8_t v = VALUE_COLOUR_FIRST; v <= VALUE_COLOUR_LAST; ++v) counted += stage->colorRefs[v];
        EXPECT_EQ(counted, 4);
    }
    freshBoard();
    board({"1 2 3"});
    EXPECT_FALSE(recolourChangers(*stage)) << "no changer, no colour sound";
}
