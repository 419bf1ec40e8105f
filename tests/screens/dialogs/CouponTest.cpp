#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/widgets/TextField.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageSign.h"
#include "tests/screens/dialogs/DialogsFixture.h"
#include "tests/server/ServerProcess.h"

namespace {
constexpr unsigned kServerClock = 1700049600;
}

// The coupon page against the real game server on a free port.
class CouponTest : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        if (IsSkipped()) return;
        dbDir = std::make_unique<blib::test::TempDir>();
        const std::string db = dbDir->path() + "/server.db";
        auto add = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--db", db, "coupon", "add"});
            ASSERT_EQ(blib::test::runServerCommand(args).exitCode, 0);
        };
        add({"A&B C", "--kind", "gift", "--reward", "8:100", "3:2", "7:9"});
        add({"SPRING", "--kind", "gift", "--reward", "8:5"});
        server = std::make_unique<blib::test::ServerProcess>(db, std::vector<std::string>{"--clock", std::to_string(kServerClock)});
        ASSERT_TRUE(server->started());
        setenv("BLIB_SERVER_URL", server->url().c_str(), 1);
        Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
        page = Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY);
        ASSERT_TRUE(page);
        frames(30);
    }
    void TearDown() override {
        unsetenv("BLIB_SERVER_URL");
        Hosts::setTimeRequest(nullptr);
        DialogsFixture::TearDown();
        server.reset();
        dbDir.reset();
    }
    // Types `code`, presses the exchange button and waits for the server's answer.
    void redeem(const std::string& code) {
        page->getField()->setString(code);
        const size_t tipsBefore = tipCount();
        page->onClickSure(nullptr);
        ASSERT_TRUE(framesUntil([&] { return Pages::loadingCount == 0; })) << "no answer for " << code;
        EXPECT_EQ(tipCount(), tipsBefore + 1) << code;
    }

    std::unique_ptr<blib::test::TempDir> dbDir;
    std::unique_ptr<blib::test::ServerProcess> server;
    PageCDKey* page = nullptr;
};

TEST_F(CouponTest, TheFieldShowsThePlaceholderFromTheFile) {
    ASSERT_FALSE(page->getTexts().empty());
    EXPECT_EQ(page->getField()->getPlaceHolder(), "Enter your coupon code");
}

TEST_F(CouponTest, AnAcceptedCodeCreditsItsRewardsOnce) {
    const unsigned coins = data()->getCoin(), cover = data()->getCoverCount(), lives = data()->getLifeCur();
    int coinEvents = 0;
    Helper::regEventListener(EVT_COINS_CHANGED, [&](blib::EventCustom*) { ++coinEvents; }, this);
    // "&" and the space reach the server as part of the code.
    redeem("A&B C");
    EXPECT_EQ(data()->getCoin(), coins + 100);
    EXPECT_EQ(data()->getCoverCount(), cover + 2);
    EXPECT_EQ(data()->getLifeCur(), lives + 9);
    EXPECT_GT(data()->getLifeCur(), data()->getLifeMax()) << "coupon lives are not capped";
    EXPECT_EQ(coinEvents, 1);
    int flying = 0;
    for (blib::Node* c : scene->getChildren()) flying += c->getLocalZOrder() == 100;
    EXPECT_EQ(flying, 3);
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_CDKEY)) << "the player closes the page";

    // Another coupon of the same kind: refused, the tip says so, nothing is credited. (The same code again
    // is answered with the same rewards, for a game that lost the first reply: the server's tests.)
    redeem("SPRING");
    Helper::unregEventListener(this, 0);
    EXPECT_EQ(tipsShowing("tip_samecoupons"), 1);
    EXPECT_EQ(data()->getCoin(), coins + 100);
    EXPECT_EQ(data()->getCoverCount(), cover + 2);
}

TEST_F(CouponTest, ARefusedCodeShowsItsTip) {
    const unsigned coins = data()->getCoin();
    redeem("NO-SUCH-CODE");
    EXPECT_EQ(tipsShowing("tip_couponinvaild"), 1);
    EXPECT_EQ(data()->getCoin(), coins);
}

TEST_F(CouponTest, RepliesTheServerMightSend) {
    const struct {
        const char* reply;
        const char* tip;
        unsigned coinsAdded;
    } cases[] = {
        {R"({"state":2})", "tip_samecoupons", 0},
        {R"({"state":3})", "tip_couponinvaild", 0},
        {R"({"state":4})", "tip_couponinvaild", 0},
        {R"({"state":0})", nullptr, 0},
        {R"({"state":9})", nullptr, 0},
        {"not json", nullptr, 0},
        {R"({"rewards":[]})", nullptr, 0},
        {R"({"state":0,"rewards":[{"reward_type":8,"reward_num":-50},{"reward_type":8,"reward_num":7}]})", "tip_verify_success", 7},
    };
    for (const auto& c : cases) {
        const unsigned coins = data()->getCoin();
        const size_t before = tipCount();
        const int tipBefore = c.tip ? tipsShowing(c.tip) : 0;
        Pages::getInstance()->showLoading();
        page->onCouponReply(Net::SUCCESS, c.reply);
        EXPECT_EQ(Pages::loadingCount, 0) << c.reply;
        EXPECT_EQ(data()->getCoin(), coins + c.coinsAdded) << c.reply;
        if (c.tip) {
            EXPECT_EQ(tipsShowing(c.tip), tipBefore + 1) << c.reply;
        } else if (c.coinsAdded == 0) {
            EXPECT_EQ(tipCount(), before) << c.reply << ": no tip";
        }
        seconds(2);
    }
    Pages::getInstance()->showLoading();
    page->onCouponReply(Net::FAILURE, "");
    EXPECT_EQ(Pages::loadingCount, 0);
    ASSERT_TRUE(Helper::s_netTip);
}

TEST_F(CouponTest, NoNetworkSendsNothing) {
    Net::_netType = 0;
    page->getField()->setString("SPRING");
    page->onClickSure(nullptr);
    frames(2);
    Net::_netType = 1;
    EXPECT_TRUE(Helper::s_netTip);
    EXPECT_EQ(Pages::loadingCount, 0);
    // The code was not spent: it still redeems.
    const unsigned coins = data()->getCoin();
    redeem("SPRING");
    EXPECT_EQ(data()->getCoin(), coins + 5);
}

TEST_F(CouponTest, SignInAsksTheRealServerForTheDay) {
    ASSERT_TRUE(PageSign::loadSignCfg());
    Pages::getInstance()->close(PAGE_CDKEY);
    PageSign* sign = Pages::getInstance()->open<PageSign>(PAGE_SIGN);
    frames(30);
    sign->onClickSure(nullptr);
    ASSERT_TRUE(framesUntil([&] { return data()->getSignedDay() == 1; }));
    EXPECT_EQ(data()->getLastSignTime(), Hosts::getDays(kServerClock, 0));
    EXPECT_EQ(Pages::loadingCount, 0);
}
