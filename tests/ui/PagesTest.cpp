/*
 * Checks the page registry: opening, closing and reusing pages, what a scene change does to them,
 * and pausing. The fixture logs events 1 to 4 as "id:value", so a test can compare both which
 * announcements came and their order. Several tests clear that log halfway, to judge only what
 * follows, and run a frame so the pool drops its references.
 */
#include <gtest/gtest.h>

#include "engine/core/Actions.h"
#include "tests/ui/UiFixture.h"

using SignPage = TestPage<PAGE_SIGN>;
using PausePage = TestPage<PAGE_PAUSE>;
using HomePage = TestPage<PAGE_HOME>;

class PagesTest : public UiFixture {};

TEST_F(PagesTest, OpeningTwiceShowsOnePageAndAnnouncesItOnce) {
    auto* a = pages->open<SignPage>(PAGE_SIGN);
    auto* b = pages->open<SignPage>(PAGE_SIGN);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getParent(), scene);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"1:5", "2:5"}));
}

TEST_F(PagesTest, CloseAnnouncesThenRemovesAndReopeningReusesThePage) {
    // The counter is static and keeps growing across tests, so only the difference from here means
    // anything.
    int before = SignPage::s_created;
    auto* page = pages->open<SignPage>(PAGE_SIGN);
    bool offSceneAtClose = false;
    // The address of the local serves as the listener's owner key, so the listener must be removed
    // before the local goes out of scope. It records whether the page was already off the scene
    // when the event arrived.
    Helper::regEventListener(EVT_PAGE_CLOSED, [&](blib::EventCustom*) { offSceneAtClose = !page->isRunning(); },
                             &offSceneAtClose);
    events.clear();
    pages->close(PAGE_SIGN);
    Helper::unregEventListener(&offSceneAtClose, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"3:5", "4:5"}));
    EXPECT_TRUE(offSceneAtClose);
    EXPECT_EQ(page->getParent(), nullptr);
    EXPECT_FALSE(pages->isOpened(PAGE_SIGN));
    frame();  // the pool drains: only the registry keeps the page
    events.clear();
    EXPECT_EQ(pages->open<SignPage>(PAGE_SIGN), page);
    EXPECT_EQ(events, (std::vector<std::string>{"1:5", "2:5"}));
    EXPECT_EQ(SignPage::s_created, before + 1);
}

TEST_F(PagesTest, SceneChangesDetachOpenPagesSilently) {
    pages->open<SignPage>(PAGE_SIGN);
    pages->open<HomePage>(PAGE_HOME);
    events.clear();
    pages->pushScene(blib::Scene::create());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(pages->isOpened(PAGE_SIGN));
    EXPECT_FALSE(pages->isOpened(PAGE_HOME));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(pages->isRegistered(PAGE_SIGN));
    frame();
    pages->backScene(true);  // forgets the registrations
    EXPECT_FALSE(pages->isRegistered(PAGE_SIGN));
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(PagesTest, PauseStopsEverythingButThePausePage) {
    auto* home = pages->open<HomePage>(PAGE_HOME);
    auto* pausePage = pages->open<PausePage>(PAGE_PAUSE);
    blib::Node* mover = blib::Node::create();
    scene->addChild(mover);
    // 60 units in one second is one unit a frame, so the position tells how many frames the action
    // ran: 10 before the pause, 60 at the end.
    mover->runAction(blib::MoveBy::create(1.0f, {60, 0}));
    int homeTicks = 0, lifeTicks = 0;
    home->schedule([&](float) { ++homeTicks; }, "tick");
    director->getScheduler()->schedule([&](float) { ++lifeTicks; }, &lifeTicks, 0.0f, false, "life_timer");
    frame(10);
    pages->pause();
    pausePage->runAction(blib::MoveBy::create(0.5f, {0, 30}));  // started after the pause: it runs
    // Half a second, enough for the pause page's whole move of 30, while the two counters must
    // stay at 10.
    frame(30);
    EXPECT_EQ(homeTicks, 10);
    EXPECT_EQ(lifeTicks, 10);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(pausePage->getPositionY(), 30.0f);
    pages->resume();
    frame(50);
    EXPECT_EQ(homeTicks, 60);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 60.0f);
    // The timer's callback refers to a local of this test and would otherwise stay in the
    // scheduler after it.
    director->getScheduler()->unscheduleAllForTarget(&lifeTicks);
}

TEST_F(PagesTest, UnregisteringDropsTheRegistrysReference) {
    auto* page = pages->open<SignPage>(PAGE_SIGN);
    // Drains the pool, so that its pending release does not blur the exact count checked below.
    frame();
    page->retain();
    pages->unreg(PAGE_SIGN);
    EXPECT_FALSE(pages->isOpened(PAGE_SIGN));
    EXPECT_EQ(page->getReferenceCount(), 2u);  // the scene's and ours
    // The scene's reference goes first and then ours, the last one, so the page must not be
    // touched after the release.
    page->removeFromParent();
    page->release();
}
