/*
 * Checks when the tutorial manager agrees to show a step and what that does to the step's flag in
 * the user data. A flag of 1 means the step is still due, and showing it sets the flag to 0. One
 * hint shows at a time, so a test has to tap the current one away before another play() can
 * succeed.
 */
#include "tests/screens/stage/StageFixture.h"

#include <cmath>

#include "game/screens/PageTutorial.h"

class TutorialTest : public StageFixture {
protected:
    TutorialMgr* mgr() { return TutorialMgr::getInstance(); }
};

TEST_F(TutorialTest, EachStepShowsOnceAndOnlyAtItsPlaceInTheGame) {
    struct Case {
        int id;
        UserData::Key flag;
        unsigned frontier;
        bool shows;
    } cases[] = {
        {0, UserData::Key::IsOnClickStage, 5, true},
        {1, UserData::Key::IsUseOfProps, 0, true},
        {1, UserData::Key::IsUseOfProps, 2, false},
        {4, UserData::Key::IsBuyProps, 9, true},
        // The unlock step has no frontier of its own: the stage entry asks for it where an item is locked.
        {5, UserData::Key::IsUnlockTheProps, 3, true},
    };
    for (const Case& c : cases) {
        // Each row sets its own flag and frontier, so no row relies on an earlier one. Step 1 at
        // frontier 2 is refused and its flag stays 1, still due.
        data()->setValue(c.flag, 1);
        data()->setCurStageIdx(c.frontier);
        PageTutorial* page = mgr()->play(scene, c.id, {100, 100});
        EXPECT_EQ(page != nullptr, c.shows) << c.id << " at " << c.frontier;
        EXPECT_EQ(data()->getValue(c.flag), c.shows ? 0u : 1u) << c.id << " at " << c.frontier;
        if (page) {
            tap({600, 900});  // anywhere
            frames(1);
            // With nothing showing, the refusal on the next line can only come from the spent
            // flag, not from a hint in the way.
            EXPECT_EQ(mgr()->getShowing(), nullptr);
            EXPECT_EQ(mgr()->play(scene, c.id, {100, 100}), nullptr) << "a step shows once";
        }
    }
    EXPECT_NE(mgr()->play(scene, 7, {0, 0}), nullptr) << "a step without a flag always shows";
}

TEST_F(TutorialTest, ASecondStepWaitsForTheFirstAndKeepsItsFlag) {
    // Without a parent, the hint goes to the director's notification node.
    PageTutorial* first = mgr()->play(nullptr, 0, {50, 50});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), director->getNotificationNode());
    // Refused because the first hint is up; the flag stays 1, which is what lets the same step
    // show after the tap.
    EXPECT_EQ(mgr()->play(scene, 4, {0, 0}), nullptr);
    EXPECT_EQ(data()->getIsBuyProps(), 1u);
    tap({320, 480});
    EXPECT_NE(mgr()->play(scene, 4, {0, 0}), nullptr);
}

TEST_F(TutorialTest, TheFlagsStaySpentAfterARestart) {
    ASSERT_NE(mgr()->play(scene, 0, {0, 0}), nullptr);
    // Both singletons are dropped, so the values checked below are read back from storage and not
    // from memory.
    UserData::destory_instance();
    blib::KeyValueStore::destroyInstance();
    UserData::create_instance()->loadAll();
    EXPECT_EQ(data()->getIsOnClickStage(), 0u);
    EXPECT_EQ(data()->getIsBuyProps(), 1u);
}

TEST_F(TutorialTest, TheCloudTrailsFromTheFingerToTheText) {
    const blib::Vec2 pos{200, 300};
    PageTutorial* page = mgr()->play(scene, 0, pos);
    ASSERT_NE(page, nullptr);
    // 3.14 has to stay as it is: a finer pi would move the end's x by about 0.19, far beyond the
    // 1e-3 allowed below.
    const double theta = 70 / 180.0 * 3.14;
    // The trail starts at the finger plus (50, 100) and runs 320 units at about 70 degrees, ending
    // near (359.6, 700.6). The middle cloud sits 0.3 of the way up, at y of about 490.2.
    const blib::Vec2 start{250, 400};
    const blib::Vec2 end{float(250 + 320 * std::cos(theta)), float(400 + 320 * std::sin(theta))};
    EXPECT_EQ(page->getFinger()->getPosition(), pos);
    EXPECT_NEAR(page->getClouds()[0]->getPositionX(), start.x, 1e-3);
    EXPECT_NEAR(page->getClouds()[2]->getPositionX(), end.x, 1e-3);
    EXPECT_NEAR(page->getClouds()[2]->getPositionY(), end.y, 1e-3);
    EXPECT_NEAR(page->getClouds()[1]->getPositionY(), start.y + 0.3f * (end.y - start.y), 1e-3);
    EXPECT_EQ(page->getText()->getPosition(), page->getClouds()[2]->getPosition());
    EXPECT_EQ(page->getHelper()->getPosition(), blib::Vec2(0, 150));
    EXPECT_TRUE(hasFrame(page->getText(), "tt_1"));
}

// The hint sits on a page; that page closing and opening again must not leave a hint nobody can dismiss,
// nor a manager that points at a hint that is gone.
TEST_F(TutorialTest, AHintOutlivesItsPageClosingAndGoesWithItsParent) {
    blib::Node* holder = blib::Node::create();
    scene->addChild(holder);
    ASSERT_NE(mgr()->play(holder, 4, {0, 0}), nullptr);
    // This reference keeps the node alive while it has no parent; it is given back once the scene
    // holds the node again.
    holder->retain();
    holder->removeFromParentAndCleanup(true);
    scene->addChild(holder);
    holder->release();
    tap({320, 480});
    EXPECT_EQ(mgr()->getShowing(), nullptr) << "the hint hears touches again after a clean-up";

    blib::Node* other = blib::Node::create();
    scene->addChild(other);
    ASSERT_NE(mgr()->play(other, 0, {0, 0}), nullptr);
    // Nothing retains this node, so the hint goes with it, and the manager has to forget the hint
    // without a tap.
    other->removeFromParentAndCleanup(true);
    frames(2);
    EXPECT_EQ(mgr()->getShowing(), nullptr);
}
