#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "game/app/GameApplication.h"
#include "game/app/StartScene.h"
#include "game/screens/PageSign.h"
#include "game/ui/LabelNum.h"
#include "tests/screens/dialogs/DialogsFixture.h"

namespace {
constexpr unsigned kDay = 86400;
// Noon UTC, so that any whole-hour zone offset keeps each of these times inside one local day.
constexpr unsigned kT0 = 1700049600;
}  // namespace

class SignTest : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(PageSign::loadSignCfg());
        Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
        PageSign::setTimeRequest([this](const char* url, Net::TimeCallback cb) {
            urls.push_back(url);
            cb(serverErr, serverTime);
        });
        blib::Clock::setDeviceTime(kT0);
        s_useShared = false;
    }
    void TearDown() override {
        PageSign::setTimeRequest(nullptr);
        Hosts::setTimeRequest(nullptr);
        DialogsFixture::TearDown();
    }
    PageSign* open() {
        PageSign* page = Pages::getInstance()->open<PageSign>(PAGE_SIGN);
        frames(30);
        return page;
    }
    // Collects on the server's time `t` and lets the stamp and the rewards play out.
    void collect(PageSign* page, unsigned t) {
        serverTime = t;
        page->onClickSure(page->getSureButton());
        seconds(1.5f);
    }
    bool stamped(PageSign* page, unsigned k) { return page->getDayNode(k)->getChildByName("signed") != nullptr; }
    unsigned day(unsigned t) { return Hosts::getDays(t, 0); }

    std::vector<std::string> urls;
    Net::NetErr serverErr = Net::SUCCESS;
    unsigned serverTime = kT0;
};

TEST_F(SignTest, TheSevenDaysComeFromTheFile) {
    ASSERT_EQ(s_signProtos.size(), 7u);
    ASSERT_EQ(s_signProtos[0].items.size(), 1u);
    EXPECT_EQ(s_signProtos[0].items[0].id, 8u);
    EXPECT_EQ(s_signProtos[0].items[0].count, 100u);
    // Day 7: its two extras first, then its own reward.
    ASSERT_EQ(s_signProtos[6].items.size(), 3u);
    EXPECT_EQ(s_signProtos[6].items[0].id, 6u);
    EXPECT_EQ(s_signProtos[6].items[1].id, 3u);
    EXPECT_EQ(s_signProtos[6].items[2].id, 8u);
    EXPECT_EQ(s_signProtos[6].items[2].count, 500u);
}

TEST_F(SignTest, CollectTodayThenTomorrow) {
    PageSign* page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->getSureButton()->isTouchEnabled());
    const unsigned coins = data()->getCoin();

    serverTime = kT0;
    page->onClickSure(page->getSureButton());
    frames(2);
    EXPECT_EQ(tipsShowing("tip_sign"), 1);
    seconds(1.5f);
    EXPECT_EQ(urls.back(), Net::serverUrl() + "/now");
    EXPECT_EQ(data()->getSignedDay(), 1u);
    EXPECT_EQ(data()->getLastSignTime(), day(kT0));
    EXPECT_EQ(data()->getCoin(), coins + 100) << "day 1 gives 100 coins";
    EXPECT_TRUE(analyticsHas("sign"));
    EXPECT_FALSE(page->getSureButton()->isTouchEnabled());
    ASSERT_TRUE(page->getStamp());
    EXPECT_FLOAT_EQ(page->getStamp()->getScale(), 1);
    EXPECT_EQ(Pages::loadingCount, 0);

    // A second collect on the same server day closes the page and gives nothing.
    collect(page, kT0 + 3600);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_SIGN));
    EXPECT_EQ(data()->getSignedDay(), 1u);
    EXPECT_EQ(data()->getCoin(), coins + 100);

    // The next calendar day: the page drawn again takes a collect, day 2 gives a "Line".
    blib::Clock::setDeviceTime(kT0 + kDay);
    Hosts::getInstance()->updateServerTime(kT0 + kDay);
    page = open();
    EXPECT_TRUE(page->getSureButton()->isTouchEnabled());
    const unsigned lines = data()->getLineCount();
    collect(page, kT0 + kDay);
    EXPECT_EQ(data()->getSignedDay(), 2u);
    EXPECT_EQ(data()->getLineCount(), lines + 1);
    EXPECT_TRUE(stamped(page, 0));
    EXPECT_TRUE(stamped(page, 1));
    EXPECT_FALSE(stamped(page, 2));
}

TEST_F(SignTest, TheServerDayDecidesNotTheDeviceClock) {
    PageSign* page = open();
    collect(page, kT0);
    // The device clock a day ahead; the server still says today.
    blib::Clock::setDeviceTime(kT0 + kDay);
    page = open();
    collect(page, kT0 + 60);
    EXPECT_EQ(data()->getSignedDay(), 1u);
    EXPECT_EQ(data()->getLastSignTime(), day(kT0));
}

TEST_F(SignTest, NoReplyCollectsNothing) {
    PageSign* page = open();
    serverErr = Net::NO_NETWORK;
    collect(page, kT0);
    EXPECT_EQ(data()->getSignedDay(), 0u);
    EXPECT_EQ(data()->getLastSignTime(), 0u);
    EXPECT_EQ(Pages::loadingCount, 0);
    ASSERT_TRUE(Helper::s_netTip);
    EXPECT_EQ(Helper::s_netTip->getParent(), director->getNotificationNode());
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_SIGN));
}

TEST_F(SignTest, DaySevenCreditsAllThreeOneSecondApart) {
    data()->setSignedDay(6);
    data()->setLastSignTime(day(kT0) - 1);
    PageSign* page = open();
    const unsigned coins = data()->getCoin(), through = data()->getThroughCount(), cover = data()->getCoverCount();
    serverTime = kT0;
    page->onClickSure(page->getSureButton());
    seconds(1.25f);  // the stamp has landed: the rewards are credited and begin to rise
    EXPECT_EQ(data()->getSignedDay(), 7u);
    EXPECT_EQ(data()->getCoin(), coins + 500);
    EXPECT_EQ(data()->getThroughCount(), through + 1);
    EXPECT_EQ(data()->getCoverCount(), cover + 1);
    std::vector<blib::Node*> flying;
    for (blib::Node* c : scene->getChildren())
        if (c->getLocalZOrder() == 100) flying.push_back(c);
    ASSERT_EQ(flying.size(), 3u);
    // In the day's order: "Through", "Cover", then the coins with their count.
    const char* pictures[3] = {"item_6", "item_3", "res_coin"};
    for (int i = 0; i < 3; ++i) {
        auto* picture = dynamic_cast<blib::Sprite*>(flying[i]->getChildren().at(0));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getSpriteFrame(), blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(pictures[i]));
    }
    auto* count = dynamic_cast<LabelNum*>(flying[2]->getChildren().at(1));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->getString(), "*500");
    // The first is rising, the others still wait their turn (transparent).
    frames(12);
    EXPECT_GT(flying[0]->getOpacity(), 0);
    EXPECT_EQ(flying[1]->getOpacity(), 0);
    seconds(1.0f);
    EXPECT_GT(flying[1]->getOpacity(), 0);
    EXPECT_EQ(flying[2]->getOpacity(), 0);
}

TEST_F(SignTest, AMissedDayOrAFinishedCycleStartsOver) {
    // At launch (the rule of the launch sequence) ...
    data()->setSignedDay(3);
    data()->setLastSignTime(day(kT0) - 2);
    GameApplication::resetDailySignIn(day(kT0));
    EXPECT_EQ(data()->getSignedDay(), 0u);
    data()->setSignedDay(7);
    data()->setLastSignTime(day(kT0) - 1);
    GameApplication::resetDailySignIn(day(kT0));
    EXPECT_EQ(data()->getSignedDay(), 0u);

    // ... and in a game left running: day 7 collected, the next day's collect is day 1 again.
    data()->setSignedDay(7);
    data()->setLastSignTime(day(kT0) - 1);
    PageSign* page = open();
    const unsigned coins = data()->getCoin();
    collect(page, kT0);
    EXPECT_EQ(data()->getSignedDay(), 1u);
    EXPECT_EQ(data()->getCoin(), coins + 100);
    EXPECT_TRUE(stamped(page, 0));
    for (unsigned k = 1; k < 7; ++k) EXPECT_FALSE(stamped(page, k)) << k;

    // A day skipped while running: the cycle restarts too.
    data()->setSignedDay(3);
    data()->setLastSignTime(day(kT0) - 3);
    page = open();
    collect(page, kT0);
    EXPECT_EQ(data()->getSignedDay(), 1u);
}
