/*
 * Exercises the dialog base and the confirmations built on it, driving time by whole frames and
 * input by synthetic touches. A small page of style 6 stands in for real pages, and the tests open
 * it through the page registry, then read panel position, backdrop opacity and the layer that
 * blocks touches while the panel moves. Page events and confirm or cancel events land in one
 * shared list of strings, so a test can check their order. Tests that care only about closing let
 * the drop finish and clear that list first.
 */
#include <gtest/gtest.h>

#include "engine/core/EventDispatcher.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Button.h"
#include "game/ui/Confirm.h"
#include "game/ui/Dialog.h"
#include "game/ui/QuitConfirm.h"
#include "game/ui/ReplayConfirm.h"
#include "tests/ui/TestFrames.h"
#include "tests/ui/UiFixture.h"

// A page on the dialog base, as the stage-entry or pause pages are.
class StyledDialog : public Dialog {
public:
    // The page registers itself under PAGE_PAUSE, the tag under which the tests look it up and
    // open it. The button sits at the panel's origin and so travels with the panel during the
    // drop.
    bool init() override {
        if (!Dialog::init(6)) return false;
        Pages::getInstance()->reg(PAGE_PAUSE, this);
        button = Helper::addButton(m_panel, "bt_7", [this](blib::Ref*) { ++clicks; }, {0, 0});
        return true;
    }
    blib::Button* button = nullptr;
    int clicks = 0;
};

class DialogTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        addTestFrame("dialog_1", 260, 260);
        addTestFrames({"bt_7", "bt_6", "bt_close"}, 120, 60);
        addTestFrames(
            {"dialog_top", "tb_ok", "tb_cancel", "tt_quit", "tt_restart", "ii_lifebroken", "confirm_1"}, 40,
            20);
        // Both listeners share one owner, so a single call in TearDown can drop them together.
        for (int id : {EVT_CONFIRMED, EVT_CANCELLED})
            Helper::regEventListener(
                id,
                [this, id](blib::EventCustom*) {
                    // The suffix is read while the event is being delivered, which is how a test
                    // learns whether the page had closed before the event. It looks at the quit
                    // confirmation only, whichever page sent the event.
                    events.push_back(std::to_string(id) +
                                     (pages->isOpened(PAGE_QUIT_CONFIRM) ? ":open" : ":closed"));
                },
                &confirmOwner);
    }
    // The listeners capture this fixture, so they go before the base takes its own world down.
    void TearDown() override {
        Helper::unregEventListener(&confirmOwner, 0);
        UiFixture::TearDown();
    }
    // Press and release come at one point with no frame between, so a click is counted before tap
    // returns.
    void tap(blib::Vec2 p) {
        director->getEventDispatcher()->dispatchTouchBegan(1, p);
        director->getEventDispatcher()->dispatchTouchEnded(1, p);
    }
    // Where a node's centre is on the screen.
    static blib::Vec2 onScreen(blib::Node* n) {
        // Converting through the node's parents gives the right point even while the panel is
        // moving; take it afresh for each tap.
        return n->convertToWorldSpace({n->getContentSize().width / 2, n->getContentSize().height / 2});
    }
    int confirmOwner = 0;
};

TEST_F(DialogTest, StylesGiveTheirFrameSizes) {
    const std::pair<int, blib::Size> table[] = {
        {0, {500, 670}}, {1, {550, 750}}, {2, {450, 500}}, {4, {350, 450}}, {5, {500, 350}},
        {6, {510, 500}}, {7, {500, 600}}, {3, {0, 0}},     {8, {0, 0}},     {-1, {0, 0}}};
    for (auto& [style, size] : table) EXPECT_EQ(Dialog::frameSize(style), size) << style;
    auto* page = pages->getPageByTag<StyledDialog>(PAGE_PAUSE);
    ASSERT_NE(page->getFrame(), nullptr);
    EXPECT_EQ(page->getFrame()->getContentSize(), blib::Size(510, 500));
    EXPECT_EQ(page->getFrame()->getCapInsets(), blib::Rect(126, 126, 1, 1));
    EXPECT_EQ(page->getPanelHalfSize(), blib::Vec2(255, 250));
    EXPECT_EQ(page->getChildren()[0], page->getBackdrop());
}

TEST_F(DialogTest, TheStyle6PanelDropsFromAboveOvershootsAndRestsAtTheCentreAfter03s) {
    auto* page = pages->open<StyledDialog>(PAGE_PAUSE);
    blib::Node* panel = page->getPanel();
    // Half the panel's height above the top edge: at 1210 a panel 500 high has its lower side at
    // 960, just off the screen.
    EXPECT_EQ(panel->getPosition(), blib::Vec2(320, 960 + 250));
    float lowest = 1e9f, highestAfterLow = -1e9f;
    for (int i = 0; i < 18; ++i) {
        frame();
        lowest = std::min(lowest, panel->getPositionY());
        // Heights count only after the low point is reached; otherwise the start at 1210 would be
        // taken for the rebound.
        if (lowest <= 460) highestAfterLow = std::max(highestAfterLow, panel->getPositionY());
        EXPECT_FLOAT_EQ(panel->getPositionX(), 320);
    }
    // The drop goes past the centre to 460, rebounds to 490 and settles at 480, all within 18
    // frames of 1/60 s.
    EXPECT_FLOAT_EQ(lowest, 480 - 20);
    EXPECT_FLOAT_EQ(highestAfterLow, 480 + 10);
    EXPECT_FLOAT_EQ(panel->getPositionY(), 480);
    EXPECT_EQ(page->getBackdrop()->getOpacity(), 128);
    // Entering finished when added, and again when the drop ended.
    EXPECT_EQ(events, (std::vector<std::string>{"1:9", "2:9", "2:9"}));
}

TEST_F(DialogTest, DuringTheAppearAnimationATapReachesOnlyTheTemporaryBlockLayer) {
    int below = 0;
    Helper::addButton(scene, "bt_6", [&](blib::Ref*) { ++below; }, {50, 50});
    auto* page = pages->open<StyledDialog>(PAGE_PAUSE);
    // The reference keeps the layer alive after it leaves the scene, so its parent can still be
    // read below.
    blib::RefPtr<blib::Node> blocker = page->getAnimationBlocker();
    ASSERT_TRUE(blocker);
    EXPECT_EQ(blocker->getParent(), scene);
    EXPECT_EQ(scene->getChildren().back(), blocker.get());
    frame(17);  // the panel's button is almost at the centre
    tap(onScreen(page->button));
    EXPECT_EQ(page->clicks, 0);
    // That makes 19 frames, one past the 0.3 s drop, so the block layer has gone and the same
    // button answers.
    frame(2);
    EXPECT_EQ(page->getAnimationBlocker(), nullptr);
    EXPECT_EQ(blocker->getParent(), nullptr);
    tap(onScreen(page->button));
    EXPECT_EQ(page->clicks, 1);
    tap({50, 50});  // the backdrop keeps the scene below untouched
    EXPECT_EQ(below, 0);
}

TEST_F(DialogTest, AReopenedDialogStillSwallowsTouches) {
    int below = 0;
    Helper::addButton(scene, "bt_6", [&](blib::Ref*) { ++below; }, {50, 50});
    pages->open<StyledDialog>(PAGE_PAUSE);
    frame(20);
    pages->close(PAGE_PAUSE);  // with clean-up: listeners go too
    frame();
    pages->open<StyledDialog>(PAGE_PAUSE);
    frame(20);
    tap({50, 50});
    EXPECT_EQ(below, 0);
}

TEST_F(DialogTest, HidingSlidesOutAndLeavesTheDialogInvisibleInTheScene) {
    auto* page = pages->open<StyledDialog>(PAGE_PAUSE);
    frame(20);
    bool done = false;
    // Closing through the page plays the slide and keeps the node in the scene, while closing
    // through the registry takes it out at once. The slide ends where the next drop begins.
    page->close([&] { done = true; });
    frame(13);
    EXPECT_TRUE(done);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(page->getParent(), scene);
    EXPECT_EQ(page->getPanel()->getPosition(), blib::Vec2(320, 960 + 250));
    EXPECT_EQ(page->getBackdrop()->getOpacity(), 0);
    EXPECT_EQ(page->getAnimationBlocker(), nullptr);
}

TEST_F(DialogTest, ClosingDuringTheAnimationLeavesNoBlockLayerBehind) {
    int below = 0;
    Helper::addButton(scene, "bt_6", [&](blib::Ref*) { ++below; }, {50, 50});
    pages->open<StyledDialog>(PAGE_PAUSE);
    frame(5);
    pages->close(PAGE_PAUSE);
    // No frame runs between closing and tapping, so the block layer must go within the close call
    // itself.
    tap({50, 50});
    EXPECT_EQ(below, 1);
}

TEST_F(DialogTest, ConfirmingClosesTheConfirmationBeforeEvent5) {
    auto* quit = pages->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
    ASSERT_NE(quit, nullptr);
    frame(20);
    // Drops the events of opening, leaving just the closing sequence to compare.
    events.clear();
    quit->onClickConfirm(quit->getConfirmButton());
    EXPECT_EQ(events, (std::vector<std::string>{"3:13", "4:13", "5:closed"}));
    EXPECT_EQ(quit->getParent(), nullptr);
    EXPECT_TRUE(pages->isRegistered(PAGE_QUIT_CONFIRM));
    EXPECT_FALSE(pages->isRegistered(PAGE_CONFIRM));  // the generic tag stays free for a generic one
}

TEST_F(DialogTest, TheCloseButtonActsAsCancel) {
    auto* replay = pages->open<ReplayConfirm>(PAGE_REPLAY_CONFIRM);
    frame(20);
    events.clear();
    tap(onScreen(replay->getCloseButton()));
    EXPECT_EQ(events, (std::vector<std::string>{"3:14", "4:14", "6:closed"}));
    EXPECT_FLOAT_EQ(replay->getCloseButton()->getScale(), 0.8f);
    // 30 units in from the panel's upper right corner, which lies at half its size: (225, 220).
    EXPECT_EQ(replay->getCloseButton()->getPosition(), blib::Vec2(255 - 30, 250 - 30));
}

TEST_F(DialogTest, TheGiveUpConfirmationsMoveTheirButtonsDownAndPulseCancelOnEveryShowing) {
    auto* quit = pages->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
    EXPECT_EQ(quit->getConfirmButton()->getPosition(), blib::Vec2(0, -80));
    EXPECT_EQ(quit->getCancelButton()->getPosition(), blib::Vec2(0, -185));
    frame(20);
    quit->onClickCancel(nullptr);
    EXPECT_EQ(quit->getCancelButton()->getNumberOfRunningActions(), 0u);  // cleaned up with the page
    // The page stays registered after closing, so this shows the same object again and the pulse
    // must start on opening, not on building.
    pages->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
    EXPECT_EQ(quit->getCancelButton()->getNumberOfRunningActions(), 1u);

    auto* plain = pages->open<Confirm>(PAGE_CONFIRM);
    ASSERT_NE(plain, nullptr);
    // Both pointers are brought to the common base before they are compared; the two tags must
    // hold separate objects.
    EXPECT_NE(static_cast<Dialog*>(plain), static_cast<Dialog*>(quit));
    EXPECT_EQ(plain->getConfirmButton()->getPosition(), blib::Vec2(0, 50));
    EXPECT_EQ(plain->getCancelButton()->getPosition(), blib::Vec2(0, -100));
    frame(20);
    plain->onClickConfirm(nullptr);
    EXPECT_FALSE(pages->isOpened(PAGE_CONFIRM));
}
