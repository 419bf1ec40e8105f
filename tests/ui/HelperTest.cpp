/*
 * Checks the interface helpers one by one: rolling numbers, tips, touch blocking, buttons, node
 * builders, flights, pulses and work put off to the next frame. Each test calls a helper, steps a
 * known number of frames of 1/60 s and reads the node's state, often just before and just after
 * the moment an animation should end. Some helpers keep shared state, such as the net tip and the
 * effect frame lists. Tests that fill such a list also empty it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/EventDispatcher.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/platform/Random.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "tests/ui/TestFrames.h"
#include "tests/ui/UiFixture.h"

class HelperTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A fixed seed makes the helpers' random choices the same on every run.
        blib::Random::seed(7);
        // Digit pictures f1_0 to f1_9 for the number labels.
        for (char d = '0'; d <= '9'; ++d) addTestFrame(std::string("f1_") + d, 24, 32);
        addTestFrames({"s_tip"}, 80, 67);
        addTestFrames({"tip_net", "tip_buy", "tip_custom"}, 120, 40);
        addTestFrame("bt_test", 100, 60);
    }
    blib::EventDispatcher* input() { return director->getEventDispatcher(); }
    void tap(blib::Vec2 p) {
        input()->dispatchTouchBegan(1, p);
        input()->dispatchTouchEnded(1, p);
    }
};

TEST_F(HelperTest, RollingCountsUpInSmallStepsAndEndsExactlyOnTheTarget) {
    LabelNum* label = Helper::addLabelNum(scene, "0", {0, 0});
    Helper::rollLbl(label, 50, false);
    unsigned last = 0;
    int frames = 0;
    // The frame limit ends the loop if the label stops moving, so a failure does not hang the run.
    while (last < 50 && frames < 100) {
        frame();
        ++frames;
        const unsigned now = static_cast<unsigned>(std::stoul(label->getString()));
        EXPECT_GE(now - last, 1u);
        // The values are unsigned, so a label that counted backwards would wrap to a huge
        // difference and fail here too.
        EXPECT_LE(now - last, 10u);
        last = now;
    }
    EXPECT_EQ(label->getString(), "50");
    // Steps of at most 10 need at least 5 frames to cover 50.
    EXPECT_GE(frames, 5);
    frame(5);
    EXPECT_EQ(label->getString(), "50");  // unscheduled

    // A target below the current value is reached on the first frame, whatever the separators.
    LabelNum* big = Helper::addLabelNum(scene, "12345", {0, 0}, 0, true);
    Helper::rollLbl(big, 7, false);
    frame();
    EXPECT_EQ(big->getString(), "7");
}

TEST_F(HelperTest, RollingLargeDistancesTakesLargeSteps) {
    LabelNum* label = Helper::addLabelNum(scene, "0", {0, 0});
    Helper::rollLbl(label, 20000, false);
    frame();
    const unsigned first = static_cast<unsigned>(std::stoul(label->getString()));
    EXPECT_GE(first, 100u);  // 20000 / 200
    EXPECT_LE(first, 400u);  // 20000 / 50
}

TEST_F(HelperTest, TheNetTipIsOneNodeWhoseAnimationRestarts) {
    Helper::showNetTip();
    // The tip hangs under the director's notification node and not under the running scene.
    blib::Node* top = director->getNotificationNode();
    ASSERT_NE(top, nullptr);
    blib::Node* tip = Helper::s_netTip.get();
    ASSERT_EQ(tip->getParent(), top);
    frame(60);  // 1 s: faded in, waiting
    EXPECT_EQ(tip->getOpacity(), 255);
    Helper::showNetTip();
    EXPECT_EQ(Helper::s_netTip.get(), tip);
    EXPECT_EQ(top->getChildrenCount(), 1u);
    // The second call resets opacity and position at once, before a frame has run.
    EXPECT_EQ(tip->getOpacity(), 0);
    EXPECT_EQ(tip->getPosition(), blib::Vec2(320, 480));
    frame(72);  // 1.2 s after the second call: the first run would have ended
    EXPECT_GT(tip->getOpacity(), 0);
    EXPECT_GT(tip->getPositionY(), 480);
    EXPECT_LT(tip->getPositionY(), 580);
    // 102 frames, or 1.7 s, after the second call the run is over, having risen 100 units from 480
    // to 580.
    frame(30);
    EXPECT_EQ(tip->getOpacity(), 0);
    EXPECT_FLOAT_EQ(tip->getPositionY(), 580);
    EXPECT_EQ(tip->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(tip->getParent(), top);  // kept
}

TEST_F(HelperTest, ACustomTipFitsItsTextAndRemovesItself) {
    Helper::showCustomTip("tip_custom");
    blib::Node* top = director->getNotificationNode();
    ASSERT_EQ(top->getChildrenCount(), 1u);
    blib::Node* tip = top->getChildren()[0];
    ASSERT_EQ(tip->getChildrenCount(), 2u);
    // The background is 50 wider than the 120 of the text picture and keeps the 67 height of
    // s_tip. Its lower z order puts it behind the text.
    EXPECT_EQ(tip->getChildren()[0]->getContentSize(), blib::Size(170, 67));
    EXPECT_EQ(tip->getChildren()[0]->getLocalZOrder(), 1);
    EXPECT_EQ(tip->getChildren()[1]->getLocalZOrder(), 2);
    // After about 1.6 s the custom tip has left its parent, whereas the net tip stays attached for
    // the next call.
    frame(95);
    EXPECT_EQ(top->getChildrenCount(), 0u);
}

TEST_F(HelperTest, BlockLayerSwallowsEveryTouch) {
    int clicks = 0, ended = 0;
    Helper::addButton(scene, "bt_test", [&](blib::Ref*) { ++clicks; }, {320, 480});
    tap({320, 480});
    EXPECT_EQ(clicks, 1);
    // Without a parent the layer goes onto the running scene. It is fully transparent, yet it
    // takes touches anywhere on the 640 by 960 design and calls back once for each release.
    blib::LayerColor* block = Helper::addBlockLyr(nullptr, [&] { ++ended; });
    EXPECT_EQ(block->getParent(), scene);
    EXPECT_EQ(block->getOpacity(), 0);
    EXPECT_EQ(block->getContentSize(), blib::Size(640, 960));
    tap({320, 480});
    tap({5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ended, 2);
    block->removeFromParent();
    tap({320, 480});
    EXPECT_EQ(clicks, 2);
}

TEST_F(HelperTest, ButtonsLookPressedUntilTheFingerMovesAndClickOnlyWhenReleasedOnThem) {
    int clicks = 0;
    blib::Button* button = Helper::addButton(scene, "bt_test", [&](blib::Ref*) { ++clicks; }, {320, 480});
    EXPECT_EQ(button->getParent(), scene);
    input()->dispatchTouchBegan(1, {320, 480});
    EXPECT_NE(button->getColor(), blib::Color3B::WHITE);
    // Even a move of two units ends the pressed look, but the finger is still on the button, which
    // spans 270 to 370 by 450 to 510, so the release clicks.
    input()->dispatchTouchMoved(1, {322, 481});
    EXPECT_EQ(button->getColor(), blib::Color3B::WHITE);
    input()->dispatchTouchEnded(1, {322, 481});
    EXPECT_EQ(clicks, 1);
    input()->dispatchTouchBegan(1, {320, 480});
    input()->dispatchTouchMoved(1, {600, 900});
    // The release falls outside the button, so the count stays at 1.
    input()->dispatchTouchEnded(1, {600, 900});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->getColor(), blib::Color3B::WHITE);

    // Unlike the block layer, a button given no parent stays unattached.
    blib::Button* loose = Helper::addButton(nullptr, "bt_test", nullptr, {0, 0});
    EXPECT_EQ(loose->getParent(), nullptr);
}

TEST_F(HelperTest, BuildersPlaceByAnchorOnlyWhenItIsNotTheMiddle) {
    addTestFrame("pic", 40, 20);
    blib::Sprite* mid = Helper::addSprite(scene, "pic", {100, 100});
    blib::Sprite* corner = Helper::addSprite(scene, "pic", {100, 100}, {0, 0});
    EXPECT_EQ(mid->getAnchorPoint(), blib::Vec2(0.5f, 0.5f));
    // The middle anchor puts the corner at half the size back: 100 - 20 and 100 - 10.
    EXPECT_EQ(mid->getBoundingBox(), blib::Rect(80, 90, 40, 20));
    EXPECT_EQ(corner->getBoundingBox(), blib::Rect(100, 100, 40, 20));
    blib::Sprite* missing = Helper::addSprite(scene, "no_such_frame", {1, 2});
    ASSERT_NE(missing, nullptr);  // shows nothing, breaks nothing
    EXPECT_EQ(missing->getSpriteFrame(), nullptr);
    EXPECT_TRUE(Helper::addNode(scene, {3, 4})->isCascadeOpacityEnabled());
}

TEST_F(HelperTest, FlightsEndOnTheDestinationAfterTheirDistanceTimesTheRate) {
    addTestFrame("coin", 10, 10);
    blib::Sprite* coin = Helper::addSprite(scene, "coin", {0, 0});
    int done = 0;
    Helper::flyToDest(coin, {300, 400}, [&] { ++done; });  // 500 units: 1.25 s
    // 1.25 s is 75 frames: at 74 the flight is still on, at 76 it has ended and called back.
    frame(74);
    EXPECT_EQ(done, 0);
    frame(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(coin->getPosition(), blib::Vec2(300, 400));

    blib::Node* star = Helper::addNode(scene, {0, 0});
    // A null callback is accepted. 0.55 s is 33 frames, so the checks fall at 32 and 34.
    Helper::flyToDest2(star, {0, 100}, nullptr);  // 100 units: 0.55 s
    frame(32);
    EXPECT_NE(star->getPosition(), blib::Vec2(0, 100));
    frame(2);
    EXPECT_EQ(star->getPosition(), blib::Vec2(0, 100));
}

TEST_F(HelperTest, SpringInTextEndsRaisedAndFadedThenCallsBack) {
    blib::Node* text = Helper::addNode(scene, {50, 50});
    text->setScale(2);
    // Hidden beforehand to show that the helper itself makes the node visible.
    text->setVisible(false);
    bool done = false;
    Helper::nodeAct1(
        text, [&] { done = true; }, 0.3f);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->getOpacity(), 0);
    frame(18);  // 0.3 s: grown to a + 0.5, then back to a + 0.3
    EXPECT_FLOAT_EQ(text->getScale(), 2.3f);
    // 49 frames in all, one more than the 48 that 0.8 s takes; the rise adds 15 to the height.
    frame(31);  // + 0.2 s wait + 0.3 s rise
    EXPECT_TRUE(done);
    EXPECT_EQ(text->getOpacity(), 0);
    EXPECT_FLOAT_EQ(text->getPositionY(), 65);
}

TEST_F(HelperTest, PulsingAgainReplacesThePulse) {
    blib::Button* button = Helper::addButton(scene, "bt_test", nullptr, {100, 100});
    Helper::runButtonAction(button, 1.0f);
    frame(70);  // past the longest first wait
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
    Helper::runButtonAction(button, 1.0f);
    // Two pulses together would both drive the button's scale, so the count must still be 1
    // straight after the second call.
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
    frame(70);
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
}

TEST_F(HelperTest, RemovingABubbleTakesItsBodyOutOfTheWorld) {
    blib::PhysicsScene* level = blib::PhysicsScene::create();
    // The pushed scene brings its own physics world; the frame that follows lets it take over from
    // the fixture's scene, which the pop at the end restores.
    director->pushScene(level);
    frame();
    blib::Node* bubble = Helper::addNode(level, {100, 100});
    blib::PhysicsBody* body = blib::PhysicsBody::createCircle(28);
    body->setNode(bubble);
    level->getPhysicsWorld()->addBody(body);
    ASSERT_EQ(level->getPhysicsWorld()->getBodyOf(bubble), body);
    // The bubble may be destroyed by this call, so the checks after it look only at the world and
    // the scene.
    Helper::callbackRemoveBLIB(bubble);
    EXPECT_TRUE(level->getPhysicsWorld()->getBodies().empty());
    EXPECT_EQ(level->getChildrenCount(), 0u);
    // Null is accepted and does nothing.
    Helper::callbackRemoveBLIB(nullptr);
    director->popScene();
    frame();
}

// The level and the pages leave nodes and change bodies "on the next frame" so that nothing changes under a
// dispatch or a physics report that is running: none of it may happen inside the call.
TEST_F(HelperTest, NextFrameWorkWaitsForTheNextFrameAndHappensOnce) {
    blib::Node* doomed = Helper::addNode(scene);
    blib::Node* owner = Helper::addNode(scene);
    blib::Node* stopped = Helper::addNode(scene);
    int onOwner = 0, onStopped = 0, underScene = 0;
    // Counted after the three nodes are added, so the doomed one is included: later the helper
    // node makes it one more, and after the frame it is one less.
    const size_t children = scene->getChildrenCount();

    Helper::removeNextFrame(doomed);
    Helper::callNextFrame(owner, [&] { ++onOwner; });
    Helper::callNextFrame(stopped, [&] { ++onStopped; });
    // The postponed call is an action on its owner, so stopping the owner's actions cancels it.
    stopped->stopAllActions();
    Helper::callNextFrameUnder(scene, [&] { ++underScene; });
    EXPECT_EQ(doomed->getParent(), scene);
    EXPECT_EQ(onOwner + underScene, 0);
    EXPECT_EQ(scene->getChildrenCount(), children + 1);  // the helper node

    frame();
    EXPECT_EQ(onOwner, 1);
    EXPECT_EQ(underScene, 1);
    EXPECT_EQ(onStopped, 0);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);  // the doomed node and the helper have gone
    // Further frames must not repeat the calls.
    frame(3);
    EXPECT_EQ(onOwner + underScene, 2);
}

TEST_F(HelperTest, TheDyeGlowShowsAndPlaysOnlyWithItsPictureAndFrames) {
    blib::Sprite* glow = Helper::addSprite(scene, "bt_test", {0, 0});
    glow->setVisible(false);
    // The list is shared by the whole program, so it is emptied first to be sure that the glow has
    // no frames and stays hidden.
    Helper::e_dye3_frames.clear();
    Helper::runDyeGlow(glow);
    EXPECT_FALSE(glow->isVisible());
    Helper::runDyeGlow(nullptr);

    Helper::e_dye3_frames = {addTestFrame("e_dye3_run_0", 8, 8), addTestFrame("e_dye3_run_1", 8, 8)};
    Helper::runDyeGlow(glow);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(glow->getNumberOfRunningActions(), 1u);
    frame(20);  // two frames of 0.1 s: over, shown on its last frame
    EXPECT_EQ(glow->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(glow->getSpriteFrame(), Helper::e_dye3_frames.back());
    // The list outlives the test and holds plain pointers, so the test's frames are not left in
    // it.
    Helper::e_dye3_frames.clear();
}
