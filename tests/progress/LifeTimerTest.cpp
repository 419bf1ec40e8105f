/*
 * Checks how one tick of the life timer turns elapsed time into lives. The fixture gives each test
 * an empty save folder, a virtual clock and a count of "event_14" notifications. A test sets the
 * lives, the time the next life is due and the end of an unlimited period in UserData, moves the
 * clock, ticks, and reads the same fields back. Two tests also reload UserData to show that the
 * results were saved.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/Clock.h"
#include "game/progress/LifeTimer.h"
#include "game/progress/UserData.h"
#include "tests/progress/TempDataDir.h"

namespace {
constexpr unsigned kNow = 1'700'000'000;

class LifeTimerTest : public ::testing::Test {
protected:
    TempDataDir dir;
    UserData* ud = nullptr;
    int events = 0;

    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Clock::setDeviceTime(kNow);
        ud = UserData::create_instance();
        ud->loadAll();
        // Registered after loadAll, so only what happens during the test is counted.
        blib::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            "event_14", [this](blib::EventCustom*) { ++events; });
    }
    void TearDown() override {
        // The listener captures the fixture, so it is removed while the fixture still exists.
        blib::Director::getInstance()->getEventDispatcher()->removeCustomEventListeners("event_14");
        UserData::destory_instance();
        blib::Director::destroyInstance();
        blib::Clock::reset();
    }
    // One second of the scheduler's life timer.
    void tickAfter(double seconds) {
        blib::Clock::advance(seconds);
        lifeTimerTick(1.0f);
    }
};

// Times are relative to now; kNone stands for 0 (no countdown, no unlimited period).
constexpr long long kNone = LLONG_MIN;
// The "none" marker cannot be 0, since an offset of 0 is a real case here: due, or ending, right
// now.
unsigned at(long long offset) {
    return offset == kNone ? 0 : unsigned(kNow + offset);
}
}  // namespace

TEST_F(LifeTimerTest, OneTick) {
    struct Case {
        const char* what;
        unsigned cur, max;
        long long recover, timer;
        unsigned wantCur;
        long long wantRecover, wantTimer;
        int wantEvents;
    };
    // A life is due every 300 s. Due 1000 s ago gives 1 + 1000 / 300 = 4 lives, capped at the
    // maximum, and 1000 % 300 = 100 leaves 300 - 100 = 200 s to the next. Less than 300 s late
    // gives one life and a full 300 s wait. While an unlimited period runs nothing changes; its
    // end fills the lives, clears the timer and leaves the due time alone.
    const Case cases[] = {
        {"2 of 5, due 1000 s ago: 1 + 3 lives", 2, 5, -1000, kNone, 5, 200, kNone, 1},
        {"1 of 5, due 299 s ago", 1, 5, -299, kNone, 2, 300, kNone, 1},
        {"1 of 5, due 300 s ago: two lives", 1, 5, -300, kNone, 3, 300, kNone, 1},
        {"1 of 9, due 1000 s ago", 1, 9, -1000, kNone, 5, 200, kNone, 1},
        {"due right now", 3, 5, 0, kNone, 4, 300, kNone, 1},
        {"7 of 5 after a reward, due in the past", 7, 5, -10, kNone, 5, 300, kNone, 1},
        {"7 of 5, not yet due: kept", 7, 5, 100, kNone, 7, 100, kNone, 1},
        {"no overflow from a huge count", UINT_MAX, 5, -5000, kNone, 5, 100, kNone, 1},
        {"not yet due", 3, 5, 100, kNone, 3, 100, kNone, 1},
        {"full lives push the due time", 5, 5, 50, kNone, 5, 300, kNone, 0},
        {"no countdown yet", 3, 5, kNone, kNone, 3, 300, kNone, 0},
        {"unlimited lives running", 2, 5, -1000, 100, 2, -1000, 100, 1},
        {"unlimited lives ending now", 2, 5, -1000, 0, 5, -1000, kNone, 1},
        {"unlimited lives ended a while ago", 0, 5, 30, -5, 5, 30, kNone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ud->setLifeCur(c.cur);
        ud->setLifeMax(c.max);
        ud->setRecoverTime(at(c.recover));
        ud->setLifeTimer(at(c.timer));
        // Drops the notifications of the previous case, so the count belongs to the single tick
        // below.
        events = 0;
        lifeTimerTick();
        EXPECT_EQ(ud->getLifeCur(), c.wantCur);
        EXPECT_EQ(ud->getRecoverTime(), at(c.wantRecover));
        EXPECT_EQ(ud->getLifeTimer(), at(c.wantTimer));
        EXPECT_EQ(events, c.wantEvents);
    }
}

TEST_F(LifeTimerTest, LivesComeBackOneEveryFiveMinutesAndAreSaved) {
    ud->setLifeCur(5);
    lifeTimerTick();
    tickAfter(1);
    EXPECT_EQ(ud->getRecoverTime(), kNow + 301) << "pushed every second while full";
    ud->setLifeCur(3);  // two lives spent
    // The last tick while full was at kNow + 1 and set the due time to kNow + 301. These 299 ticks
    // end at kNow + 300, one second short.
    for (int s = 0; s < 299; ++s) tickAfter(1);
    EXPECT_EQ(ud->getLifeCur(), 3u);
    tickAfter(1);
    EXPECT_EQ(ud->getLifeCur(), 4u);
    EXPECT_EQ(ud->getRecoverTime(), kNow + 601);
    // The game was closed for an hour: the rest is credited on the first tick.
    blib::Clock::advance(3600);
    // The clock stands at kNow + 3901, 3300 s past the due time. That would be 1 + 3300 / 300 = 12
    // lives, but only one is missing.
    UserData::destory_instance();
    ud = UserData::create_instance();
    ud->loadAll();
    lifeTimerTick();
    EXPECT_EQ(ud->getLifeCur(), 5u);
    EXPECT_TRUE(isLifeMax());
}

TEST_F(LifeTimerTest, UnlimitedPeriodRunsThenEnds) {
    ud->setLifeCur(1);
    ud->setRecoverTime(kNow + 10);
    ud->setLifeTimer(kNow + 3);
    for (int s = 0; s < 3; ++s) {
        // The first pass adds 0 s, so the ticks fall at kNow, kNow + 1 and kNow + 2, all before
        // the end at kNow + 3.
        tickAfter(1.0 * (s > 0));
        EXPECT_EQ(ud->getLifeCur(), 1u);
    }
    EXPECT_EQ(events, 3);
    tickAfter(1);
    EXPECT_EQ(ud->getLifeCur(), 5u);
    EXPECT_EQ(ud->getLifeTimer(), 0u);
    EXPECT_EQ(events, 4);
    UserData::destory_instance();
    ud = UserData::create_instance();
    ud->loadAll();
    EXPECT_EQ(ud->getLifeTimer(), 0u);
    EXPECT_EQ(ud->getLifeCur(), 5u);
}

TEST_F(LifeTimerTest, IsLifeMaxIsEquality) {
    ud->setLifeMax(5);
    // Six of five is not "max": a surplus counts as different from full.
    for (auto [cur, want] : {std::pair{5u, true}, {4u, false}, {6u, false}}) {
        ud->setLifeCur(cur);
        EXPECT_EQ(isLifeMax(), want) << cur;
    }
}
