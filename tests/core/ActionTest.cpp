/*
 * Runs move, fade, delay, ease and composite actions on nodes of a live scene and checks
 * positions, calls and clean-up at exact frames. A frame is 1/60 s, so a duration turns into a
 * frame count: 0.5 s is 30 frames. Tests that need an untouched start or take their node off the
 * scene make their own node; the others use the shared one from node().
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/ActionEase.h"
#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "tests/core/CoreFixture.h"

using namespace blib;

namespace {
class ActionTest : public CoreFixture {
protected:
    // Made on first use, so a test that does not call this can count the scene's children from
    // zero. The scene holds the reference; the raw pointer is good only while the node stays
    // attached.
    Node* node() {
        if (!m_node) {
            m_node = Node::create();
            scene->addChild(m_node);
        }
        return m_node;
    }
    // Frames until `pred` holds, at most `limit`; returns the count (limit + 1 if never).
    template <class Pred>
    int framesUntil(Pred pred, int limit = 600) {
        // The condition is tested after the frame, so one that already holds still costs a frame
        // and returns 1.
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (pred()) return i;
        }
        return limit + 1;
    }
    Node* m_node = nullptr;
};
}  // namespace

TEST_F(ActionTest, MoveOfHalfASecondEndsOnFrame30) {
    node()->runAction(MoveTo::create(0.5f, {100, 50}));
    frame(29);
    EXPECT_LT(node()->getPositionX(), 100.0f);
    EXPECT_EQ(node()->getNumberOfRunningActions(), 1u);
    frame();
    EXPECT_FLOAT_EQ(node()->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(node()->getPositionY(), 50.0f);
    EXPECT_EQ(node()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequenceRunsPartsBackToBackAndCallsOnTime) {
    std::vector<int> calls;  // frame numbers of the two calls
    int f = 0;
    node()->runAction(Sequence::create({
        MoveBy::create(0.25f, {60, 0}),
        CallFunc::create([&] { calls.push_back(f); }),
        DelayTime::create(0.5f),
        CallFunc::create([&] { calls.push_back(f); }),
        ScaleTo::create(0.25f, 2.0f),
    }));
    // The callbacks read this same f, so each logs the number of the frame being run: 15 after the
    // move, 45 after the 30-frame delay. The parts add up to 60 frames, which leaves ten spare.
    for (f = 1; f <= 70; ++f) frame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], 15);   // 0.25 s
    EXPECT_EQ(calls[1], 45);   // 0.75 s
    EXPECT_FLOAT_EQ(node()->getPositionX(), 60.0f);
    EXPECT_FLOAT_EQ(node()->getScale(), 2.0f);
    EXPECT_EQ(node()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestPart) {
    bool done = false;
    node()->runAction(Sequence::create({
        Spawn::create({MoveTo::create(0.2f, {20, 0}), FadeTo::create(0.5f, 0)}),
        CallFunc::create([&] { done = true; }),
    }));
    frame(12);
    EXPECT_FLOAT_EQ(node()->getPositionX(), 20.0f);  // the move ended at 0.2 s
    EXPECT_GT(node()->getOpacity(), 0);
    // Counting goes on from the 12 frames already run: 12 + 18 = 30, so the call waited for the
    // fade and not for the shorter move.
    EXPECT_EQ(framesUntil([&] { return done; }), 18);  // 0.5 s in all
    EXPECT_EQ(node()->getOpacity(), 0);
}

TEST_F(ActionTest, RepeatForeverRunsUntilStoppedByTag) {
    int passes = 0;
    auto* forever = RepeatForever::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++passes; })}));
    forever->setTag(7);
    node()->runAction(forever);
    frame(60);
    EXPECT_EQ(passes, 10);
    node()->stopActionByTag(7);
    frame(60);
    EXPECT_EQ(passes, 10);
    EXPECT_EQ(node()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatRunsTheGivenNumberOfPasses) {
    int passes = 0;
    node()->runAction(Repeat::create(
        Sequence::create({MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++passes; })}), 3));
    // Three passes need only 18 frames, so a fourth would show up in the rest. Each MoveBy starts
    // where the last one ended, which gives 3 * 10 = 30.
    frame(60);
    EXPECT_EQ(passes, 3);
    EXPECT_FLOAT_EQ(node()->getPositionX(), 30.0f);
}

TEST_F(ActionTest, EasesKeepTheirEndPoints) {
    auto move = [] { return MoveTo::create(0.3f, {90, 0}); };
    struct Case {
        const char* name;
        std::function<ActionInterval*()> make;  // made when run: a frame drains unused autoreleased actions
    };
    Case cases[] = {
        {"in", [&] { return EaseIn::create(move(), 2); }},
        {"out", [&] { return EaseOut::create(move(), 2); }},
        {"in-out", [&] { return EaseInOut::create(move(), 1); }},
        {"elastic-in", [&] { return EaseElasticIn::create(move(), 0.85f); }},
        {"elastic-out", [&] { return EaseElasticOut::create(move(), 0.75f); }},
        {"exp-in-out", [&] { return EaseExponentialInOut::create(move()); }},
    };
    for (auto& c : cases) {
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(c.make());
        // 9 of the 18 frames: halfway in time, where a curve must not yet sit on the end value.
        frame(9);
        const float mid = n->getPositionX();
        frame(9);
        EXPECT_FLOAT_EQ(n->getPositionX(), 90.0f) << c.name;
        EXPECT_NE(mid, 90.0f) << c.name;
    }
    // Elastic out overshoots past its end on the way.
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(EaseElasticOut::create(MoveTo::create(1.0f, {100, 0}), 0.3f));
    float maxX = 0;
    for (int i = 0; i < 60; ++i) {
        frame();
        maxX = std::max(maxX, n->getPositionX());
    }
    EXPECT_GT(maxX, 100.0f);
}

TEST_F(ActionTest, ActionsOfARemovedNodeStopWithCleanupAndWaitWithout) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    a->runAction(MoveBy::create(1.0f, {60, 0}));
    b->runAction(MoveBy::create(1.0f, {60, 0}));
    frame(30);
    // Removal drops the scene's reference, and b is used again afterwards; a is not touched once
    // removed, so it needs no hold.
    b->retain();
    a->removeFromParentAndCleanup(true);
    b->removeFromParentAndCleanup(false);
    frame(10);
    EXPECT_FLOAT_EQ(b->getPositionX(), 30.0f);  // paused while off the scene
    scene->addChild(b);
    // 30 frames ran before the removal and the 10 off the scene count for nothing, so the second
    // half takes another 30.
    frame(30);
    EXPECT_FLOAT_EQ(b->getPositionX(), 60.0f);  // resumed where it was
    b->release();
}

TEST_F(ActionTest, RemoveSelfInsideASequenceIsSafe) {
    bool after = false;
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(Sequence::create({DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
    frame(10);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_FALSE(after);  // cleanup stopped the rest of the sequence
    frame(5);
}

TEST_F(ActionTest, JumpAndBezierEndWhereTheySay) {
    // The hop is 30 frames long, so its top falls on frame 15. The curve's points are offsets from
    // where the hop lands: 100 + 50 = 150, and y comes back to 0.
    node()->runAction(Sequence::create({JumpTo::create(0.5f, {100, 0}, 40, 1),
                                        BezierBy::create(0.5f, {{0, 50}, {50, 50}, {50, 0}})}));
    frame(15);
    EXPECT_NEAR(node()->getPositionY(), 40.0f, 0.01f);  // the top of the hop
    frame(15);
    EXPECT_FLOAT_EQ(node()->getPositionX(), 100.0f);
    frame(30);
    EXPECT_FLOAT_EQ(node()->getPositionX(), 150.0f);
    EXPECT_FLOAT_EQ(node()->getPositionY(), 0.0f);
}
