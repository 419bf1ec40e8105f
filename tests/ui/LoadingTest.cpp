/*
 * Covers two things that lie over the scene and block it: the loading overlay, which counts nested
 * shows and hides, and the layer for too little money. Blocking is judged by tapping a button
 * underneath and counting its clicks. The overlay and its counter outlive a single test, so
 * TearDown brings the count back to zero, and the spinner test accepts a ring that has already
 * turned.
 */
#include <gtest/gtest.h>

#include "engine/core/EventDispatcher.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/ui/Loading.h"
#include "tests/ui/TestFrames.h"
#include "tests/ui/UiFixture.h"

class LoadingTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // These must be registered before the first show, because the overlay takes its frames
        // when it is built and is then kept.
        addTestFrames({"ld_l", "ld_o", "ld_a", "ld_d", "ld_i", "ld_n", "ld_g", "ld_dot", "ld_0"}, 30, 30);
        addTestFrame("dialog_1", 260, 260);
        addTestFrame("bt_test", 100, 60);
    }
    void TearDown() override {
        while (Pages::loadingCount > 0) pages->hideLoading();
        // The loop above undoes shows that a failed test left open; this also clears a count below
        // zero. Both come before the base TearDown, which destroys the page registry the hides go
        // through.
        Pages::loadingCount = 0;
        UiFixture::TearDown();
    }
    void tap(blib::Vec2 p) {
        director->getEventDispatcher()->dispatchTouchBegan(1, p);
        director->getEventDispatcher()->dispatchTouchEnded(1, p);
    }
};

TEST_F(LoadingTest, NestedShowsNeedAsManyHides) {
    int clicks = 0;
    Helper::addButton(scene, "bt_test", [&](blib::Ref*) { ++clicks; }, {320, 200});
    pages->showLoading();
    pages->showLoading();
    Loading* overlay = Loading::s_loading;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getParent(), director->getNotificationNode());
    EXPECT_TRUE(overlay->isShowing());
    tap({320, 200});
    EXPECT_EQ(clicks, 0);
    pages->hideLoading();
    EXPECT_TRUE(overlay->isShowing());
    pages->hideLoading();
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_FALSE(overlay->isVisible());
    tap({320, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Loading::s_loading, overlay);  // hidden, never destroyed
}

TEST_F(LoadingTest, AnExtraHideOnlyCountsDown) {
    // With nothing shown, the hide takes the count from 0 to -1 and the show brings it back to 0,
    // which is not enough to show the overlay.
    pages->hideLoading();
    pages->showLoading();
    EXPECT_FALSE(Loading::getInstance()->isShowing());
    EXPECT_EQ(Pages::loadingCount, 0);
}

TEST_F(LoadingTest, LettersInARowAndASpinnerWhoseOpacitiesTurn) {
    pages->showLoading();
    Loading* overlay = Loading::getInstance();
    ASSERT_EQ(overlay->getLetters().size(), 10u);
    frame();
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(overlay->getLetters()[i]->getPosition(), blib::Vec2(140 + 36 * static_cast<float>(i), 530))
            << i;
    const auto& arms = overlay->getArms();
    ASSERT_EQ(arms.size(), 8u);
    // The overlay lives for the process, so the spinner may have turned before; its opacities are the
    // built ones, 31 apart, turned by some places.
    const uint8_t built[8] = {248, 217, 186, 155, 124, 93, 62, 31};
    // Looks for the turn that explains arm 0: after one step it has built[7], which is 31. The
    // built values all differ, so at most one turn fits, and 8 means none did.
    size_t turn = 0;
    while (turn < 8 && arms[0]->getOpacity() != built[(8 - turn) % 8]) ++turn;
    ASSERT_LT(turn, 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(arms[i]->getOpacity(), built[(i + 8 - turn) % 8]) << i;
    // Arm 2 of eight is turned 2 × 45 = 90 degrees. The rotation belongs to its parent, which
    // stands at the spinner's centre, while the arm keeps its own small offset.
    EXPECT_EQ(arms[2]->getParent()->getRotation(), 90);
    EXPECT_EQ(arms[2]->getParent()->getPosition(), blib::Vec2(320, 430));
    EXPECT_EQ(arms[2]->getPosition(), blib::Vec2(1, 35));
    frame(4);  // 0.07 s later, one more step
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(arms[i]->getOpacity(), built[(i + 7 - turn) % 8]) << i;

    // The first letter hops 30 up and back within 0.4 s; the dots stay.
    frame(6);
    // Eleven frames after the show, about 0.18 s, the letter is near the top of its hop.
    EXPECT_GT(overlay->getLetters()[0]->getPositionY(), 530);
    EXPECT_EQ(overlay->getLetters()[9]->getPositionY(), 530);
    frame(60);
    for (auto* letter : overlay->getLetters()) EXPECT_FLOAT_EQ(letter->getPositionY(), 530);
    pages->hideLoading();
}

TEST_F(LoadingTest, MoneyNotEnoughCoversTheSceneUntilClosed) {
    int clicks = 0;
    Helper::addButton(scene, "bt_test", [&](blib::Ref*) { ++clicks; }, {320, 200});
    pages->showMoneyNotEnough();
    auto* layer = dynamic_cast<blib::LayerColor*>(scene->getChildByTag(212));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getOpacity(), 200);
    ASSERT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(layer->getChildren()[0]->getPosition(), blib::Vec2(320, 480));
    tap({320, 200});
    EXPECT_EQ(clicks, 0);
    pages->closeMoneyNotEnough(nullptr);
    EXPECT_EQ(scene->getChildByTag(212), nullptr);
    tap({320, 200});
    EXPECT_EQ(clicks, 1);
}
