/*
 * Drives the debug page through its click handlers and reads the results back from the player
 * data. SetUp loads the stage table and turns on the setting without which the page does not open;
 * TearDown turns it off so that later tests start without it. The handlers are called with a null
 * sender, so they must work without knowing which button was pressed.
 */
#include <gtest/gtest.h>

#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/screens/PageDebug.h"
#include "host/Settings.h"
#include "tests/screens/dialogs/DialogsFixture.h"

class DebugTest : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        if (IsSkipped()) return;
        Stage::loadAllStagePoints();
        // With at least 21 stages, index 19 exists for testUnlockStage and differs from the last
        // index, which clickUnlockAll reaches.
        ASSERT_GT(s_pointProtos.size(), 20u);
        blib::host::Settings::current().debugPage = true;
    }
    void TearDown() override {
        blib::host::Settings::current().debugPage = false;
        DialogsFixture::TearDown();
    }
};

TEST_F(DebugTest, OnlyWithTheSetting) {
    blib::host::Settings::current().debugPage = false;
    EXPECT_EQ(Pages::getInstance()->open<PageDebug>(PAGE_DEBUG), nullptr);
    EXPECT_FALSE(Pages::getInstance()->isRegistered(PAGE_DEBUG));
    blib::host::Settings::current().debugPage = true;
    PageDebug* page = Pages::getInstance()->open<PageDebug>(PAGE_DEBUG);
    ASSERT_TRUE(page);
    frames(30);
    EXPECT_EQ(page->getOpacity(), 128);
    const blib::Rect box = page->getPanel()->getBoundingBox();
    EXPECT_NEAR(box.getMidX(), 320, 1);
    EXPECT_NEAR(box.getMidY(), 480, 1);
    page->close(nullptr);
    frames(30);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_DEBUG));
}

TEST_F(DebugTest, Coins) {
    PageDebug* page = Pages::getInstance()->open<PageDebug>(PAGE_DEBUG);
    int coinEvents = 0;
    Helper::regEventListener(EVT_COINS_CHANGED, [&](blib::EventCustom*) { ++coinEvents; }, this);
    data()->setCoin(2500);
    page->clickAddCoin(nullptr);
    EXPECT_EQ(data()->getCoin(), 12500u);
    page->clickMinusCoin(nullptr);
    page->clickMinusCoin(nullptr);
    EXPECT_EQ(data()->getCoin(), 0u) << "never below 0";
    // The listener refers to the local coinEvents, so it must be removed before the test returns.
    Helper::unregEventListener(this, 0);
    EXPECT_EQ(coinEvents, 3);
}

TEST_F(DebugTest, Progress) {
    PageDebug* page = Pages::getInstance()->open<PageDebug>(PAGE_DEBUG);
    // Stars set beforehand show the difference between the two buttons: unlocking keeps the 2
    // stars, resetting wipes them.
    data()->setStageStars(3, 2);
    page->clickUnlockAll(nullptr);
    EXPECT_EQ(data()->getCurStageIdx(), s_pointProtos.size() - 1);
    EXPECT_EQ(data()->getStageStars(3), 2u);
    page->clickResetAll(nullptr);
    EXPECT_EQ(data()->getCurStageIdx(), 0u);
    EXPECT_EQ(data()->getStageStars(3), 0u);
    page->testUnlockStage(nullptr);
    EXPECT_EQ(data()->getCurStageIdx(), 19u);
    EXPECT_EQ(data()->getStageStars(19), 0u);
}
