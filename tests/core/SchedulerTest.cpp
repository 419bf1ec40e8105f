/*
 * Steps the director frame by frame and checks when timers, per-frame updates and actions run.
 * Sixty frames make one second here, so expected times can be written as frame numbers. Pausing,
 * unscheduling and scheduling from inside callbacks are covered as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ActionManager.h"
#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "tests/core/CoreFixture.h"

using namespace blib;

class SchedulerTest : public CoreFixture {};

TEST_F(SchedulerTest, KeyedTimerFiresEveryInterval) {
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<int> frames;
    int f = 0;
    n->schedule([&](float) { frames.push_back(f); }, 1.0f, "tick");
    // The callback reads f by reference, so it records the number of the frame it fires in.
    for (f = 1; f <= 180; ++f) frame();
    EXPECT_EQ(frames, (std::vector<int>{60, 120, 180}));
    n->unschedule("tick");
    frame(120);
    // These 120 frames would have added two more firings had the timer survived.
    EXPECT_EQ(frames.size(), 3u);
}

TEST_F(SchedulerTest, DelayAndRepeatCountTheCalls) {
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<int> frames;
    int f = 0;
    n->schedule([&](float) { frames.push_back(f); }, 0.5f, 2, 0.25f, "k");
    for (f = 1; f <= 200; ++f) frame();
    // The delay of 0.25 s is 15 frames and the interval of 0.5 s is 30, giving 15, 45 and 75. A
    // finished timer also gives up its key.
    EXPECT_EQ(frames, (std::vector<int>{15, 45, 75}));  // first after the delay, then two repeats
    EXPECT_FALSE(n->isScheduled("k"));
}

TEST_F(SchedulerTest, UpdatesRunByPriorityAndCanUnscheduleEachOther) {
    Scheduler* s = director->getScheduler();
    std::vector<int> order;
    // The addresses of these serve only as distinct targets; their values are not used.
    int a = 0, b = 0, c = 0;
    s->scheduleUpdate(&b, 5, false, [&](float) { order.push_back(5); });
    s->scheduleUpdate(&a, -1, false, [&](float) {
        order.push_back(-1);
        s->unscheduleUpdate(&c);  // c must not run in this frame either
    });
    s->scheduleUpdate(&c, 10, false, [&](float) { order.push_back(10); });
    frame();
    EXPECT_EQ(order, (std::vector<int>{-1, 5}));
}

TEST_F(SchedulerTest, PauseAllTargetsHoldsTimersAndActionsUntilResumed) {
    Node* n = Node::create();
    scene->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "every-frame");
    // 60 units in one second is one unit a frame, so position and tick count can be compared with
    // the frames run.
    n->runAction(MoveBy::create(1.0f, {60, 0}));
    frame(10);
    // The returned set names what was paused, and the later resume needs it.
    auto timers = director->getScheduler()->pauseAllTargets();
    auto actions = director->getActionManager()->pauseAllRunningActions();
    EXPECT_TRUE(timers.count(n));
    EXPECT_TRUE(actions.count(n));
    frame(30);
    EXPECT_EQ(ticks, 10);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10.0f);
    director->getScheduler()->resumeTargets(timers);
    director->getActionManager()->resumeTargets(actions);
    frame(50);
    // 10 frames before the pause and 50 after it; the 30 paused ones are not caught up.
    EXPECT_EQ(ticks, 60);
    EXPECT_FLOAT_EQ(n->getPositionX(), 60.0f);
}

TEST_F(SchedulerTest, TimersScheduledInsideACallbackStartNextFrame) {
    Node* n = Node::create();
    scene->addChild(n);
    int inner = 0;
    n->scheduleOnce([&](float) { n->schedule([&](float) { ++inner; }, "inner"); }, 0.0f, "outer");
    frame();
    // Outer fires in this frame, and the timer it adds must wait for the next one.
    EXPECT_EQ(inner, 0);
    frame(3);
    EXPECT_EQ(inner, 3);
}
