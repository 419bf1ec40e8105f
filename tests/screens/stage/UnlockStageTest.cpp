/*
 * Plays the gate dialog against a five-point map kept in the global point table, swapped in before
 * each test and put back after it. A test sets frontier, stars and coins, opens the dialog through
 * open(), taps its button and then reads coins, frontier and events. The frontier is a position in
 * the table, so passing the gate at 3 moves it to 4.
 */
#include "tests/screens/stage/StageFixture.h"

#include <cstdio>

#include "engine/widgets/Button.h"
#include "game/screens/PageUnlockStage.h"

// A small map: stages 1..3 at positions 0..2, a gate at 3 needing 6 stars or 50 coins, stage 4 after it.
class UnlockStageTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        if (IsSkipped()) return;
        saved = s_pointProtos;
        s_pointProtos = {{1, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0}, {0, 3, 0, 0, 6, 50},
                         {4, 4, 0, 0, 0, 0}};
    }
    void TearDown() override {
        // When the test was skipped, `saved` was never filled, and restoring it would empty the
        // table.
        if (!IsSkipped()) s_pointProtos = saved;
        StageFixture::TearDown();
    }
    PageUnlockStage* open(unsigned idx) {
        auto* page = Pages::getInstance()->open<PageUnlockStage>(PAGE_UNLOCK_STAGE);
        EXPECT_NE(page, nullptr);
        page->updateWithIdx(idx);
        seconds(0.5f);
        return page;
    }
    // Reads the first LabelNum among the holder's children, such as "5/6" for stars held and
    // needed; "" when there is none.
    std::string starText(PageUnlockStage* page) {
        for (blib::Node* n : page->getStarHolder()->getChildren())
            if (auto* l = dynamic_cast<LabelNum*>(n)) return l->getString();
        return "";
    }
    bool contentShows(PageUnlockStage* page, const char* frame) {
        // Children that are not sprites reach hasFrame() as null.
        for (blib::Node* n : page->getButtonContent()->getChildren())
            if (hasFrame(dynamic_cast<blib::Sprite*>(n), frame)) return true;
        return false;
    }
    std::vector<STAGE_POINT_PROTO> saved;
};

TEST_F(UnlockStageTest, EnoughStarsOpenTheGateForFree) {
    data()->setCurStageIdx(3);
    // 3 + 2 + 1 = 6 stars from the stages before the gate, just enough; with stage 4's they would
    // be 9.
    data()->setStageStars(1, 3);
    data()->setStageStars(2, 2);
    data()->setStageStars(3, 1);
    data()->setStageStars(4, 3);  // after the gate: never counts
    PageUnlockStage* page = open(3);
    EXPECT_EQ(starText(page), "6/6");
    EXPECT_TRUE(hasFrame(page->getMessage(), "to_unlock_3"));
    EXPECT_TRUE(contentShows(page, "tb_unlock"));
    tapOn(page->getUnlockButton());
    seconds(0.5f);
    EXPECT_EQ(data()->getCurStageIdx(), 4u);
    // The balance stays at the 100 coins the test starts with, and no coin event is heard.
    EXPECT_EQ(data()->getCoin(), 100u);
    EXPECT_EQ(count("9:0"), 0);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_UNLOCK_STAGE));
}

TEST_F(UnlockStageTest, ShortOfStarsTheGateCostsItsPrice) {
    data()->setCurStageIdx(3);
    // Stage 3 has no stars here, so the sum is 3 + 2 = 5, one short, and the gate has to be paid
    // for.
    data()->setStageStars(1, 3);
    data()->setStageStars(2, 2);
    data()->setStageStars(4, 3);
    struct Case {
        unsigned coins;
        unsigned coinsAfter, frontierAfter;
        // At a price of 50, 49 coins buy nothing and the page stays open; 50 leave 0 and 80 leave
        // 30, each moving the frontier to 4 with one coin event.
        int coinEvents;
    } cases[] = {{49, 49, 3, 0}, {50, 0, 4, 1}, {80, 30, 4, 1}};
    for (const Case& c : cases) {
        // An earlier row may have moved the frontier to 4, where the gate would count as passed.
        data()->setCurStageIdx(3);
        data()->setCoin(c.coins);
        // Emptied after the coins are set, so that only events from the dialog are counted.
        events.clear();
        PageUnlockStage* page = open(3);
        EXPECT_EQ(starText(page), "5/6");
        EXPECT_TRUE(hasFrame(page->getMessage(), "to_unlock_4"));
        tapOn(page->getUnlockButton());
        seconds(0.5f);
        EXPECT_EQ(data()->getCoin(), c.coinsAfter) << c.coins;
        EXPECT_EQ(data()->getCurStageIdx(), c.frontierAfter) << c.coins;
        EXPECT_EQ(count("9:0"), c.coinEvents) << c.coins;
        EXPECT_EQ(Pages::getInstance()->isOpened(PAGE_UNLOCK_STAGE), c.frontierAfter == 3) << c.coins;
        // After a refused purchase the page is still up, and the next row opens it anew.
        if (Pages::getInstance()->isOpened(PAGE_UNLOCK_STAGE)) Pages::getInstance()->close(PAGE_UNLOCK_STAGE);
    }
}

TEST_F(UnlockStageTest, AGateAlreadyPassedShowsItsStarsAndOnlyCloses) {
    // The frontier alone decides that the gate is passed: no stars are set, yet the button offers
    // to resume and takes none of the 500 coins.
    data()->setCurStageIdx(4);
    data()->setCoin(500);
    PageUnlockStage* page = open(3);
    EXPECT_EQ(starText(page), "0/6");
    EXPECT_TRUE(hasFrame(page->getMessage(), "to_unlock_1"));
    EXPECT_TRUE(contentShows(page, "tb_resume"));
    tapOn(page->getUnlockButton());
    seconds(0.5f);
    EXPECT_EQ(data()->getCurStageIdx(), 4u);
    EXPECT_EQ(data()->getCoin(), 500u);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_UNLOCK_STAGE));
}

TEST_F(UnlockStageTest, AGateWithNothingBehindItIsNotSoldAndTheFrontierStaysOnTheMap) {
    // Positions 0 to 3 remain, so a frontier of 4 would point past the end of the table.
    s_pointProtos.pop_back();  // the gate at 3 is now the last point
    struct Case {
        const char* what;
        // With 3 + 2 from the first two stages, 0 gives 5 stars, short but with 100 coins against
        // a price of 50, and 1 gives the full 6. Neither way may open the gate.
        unsigned starsOfStage3;
    } cases[] = {{"short of stars, enough coins", 0}, {"enough stars", 1}};
    for (const Case& c : cases) {
        data()->setCurStageIdx(3);
        data()->setCoin(100);
        data()->setStageStars(1, 3);
        data()->setStageStars(2, 2);
        data()->setStageStars(3, c.starsOfStage3);
        events.clear();
        PageUnlockStage* page = open(3);
        tapOn(page->getUnlockButton());
        seconds(0.5f);
        EXPECT_EQ(data()->getCoin(), 100u) << c.what;
        EXPECT_EQ(data()->getCurStageIdx(), 3u) << c.what;
        EXPECT_EQ(count("9:0"), 0) << c.what;
        // Whether the tap closes the page is not checked, so both outcomes are handled before the
        // next row.
        if (Pages::getInstance()->isOpened(PAGE_UNLOCK_STAGE)) Pages::getInstance()->close(PAGE_UNLOCK_STAGE);
        seconds(0.5f);
    }
}
