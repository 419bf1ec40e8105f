#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Scale9Sprite.h"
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

    // The rising reward pictures on the running scene.
    int flights() const {
        int n = 0;
        for (blib::Node* c : scene->getChildren()) n += c->getLocalZOrder() == 100;
        return n;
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

// What the player is told and given for an accepted code's rewards: success only when something was
// credited, one rising picture per kind that added anything, never one without a picture.
TEST_F(CouponTest, RewardsCreditOnlyWhatTheyCanAndSuccessNeedsACredit) {
    constexpr unsigned kMax = std::numeric_limits<unsigned>::max();
    const struct {
        const char* rewards;
        unsigned coinsAdded, coverAdded, livesAdded;
        int flights;
    } cases[] = {
        {R"([{"reward_type":8,"reward_num":-5},{"reward_type":3,"reward_num":-1}])", 0, 0, 0, 0},
        {R"([{"reward_type":9,"reward_num":5},{"reward_type":0,"reward_num":5},{"reward_type":-1,"reward_num":5}])", 0, 0, 0, 0},
        {R"([{"reward_type":8,"reward_num":0}])", 0, 0, 0, 0},
        {R"([{"reward_type":"8","reward_num":5},{"reward_num":5}])", 0, 0, 0, 0},
        {R"([{"reward_type":9,"reward_num":5},{"reward_type":8,"reward_num":7}])", 7, 0, 0, 1},
        {R"([{"reward_type":8,"reward_num":3},{"reward_type":3,"reward_num":2},{"reward_type":8,"reward_num":4}])", 7, 2, 0, 2},
        // Lives add up past what 32 bits hold: the count stops at the top instead of wrapping round.
        {R"([{"reward_type":7,"reward_num":2147483647},{"reward_type":7,"reward_num":2147483647},{"reward_type":7,"reward_num":2147483647}])",
         0, 0, kMax - 5, 1},
        // Already at the top: nothing more to credit, so no success either.
        {R"([{"reward_type":7,"reward_num":1}])", 0, 0, 0, 0},
    };
    data()->setLifeCur(5);
    for (const auto& c : cases) {
        const std::string reply = std::string(R"({"state":0,"rewards":)") + c.rewards + "}";
        const unsigned coins = data()->getCoin(), cover = data()->getCoverCount(), lives = data()->getLifeCur();
        const int before = tipsShowing("tip_verify_success");
        const size_t tipsBefore = tipCount();
        page->onCouponReply(Net::SUCCESS, reply);
        EXPECT_EQ(data()->getCoin(), coins + c.coinsAdded) << reply;
        EXPECT_EQ(data()->getCoverCount(), cover + c.coverAdded) << reply;
        EXPECT_EQ(data()->getLifeCur(), lives + c.livesAdded) << reply;
        EXPECT_EQ(flights(), c.flights) << reply;
        if (c.flights > 0) {
            EXPECT_EQ(tipsShowing("tip_verify_success"), before + 1) << reply;
        } else {
            EXPECT_EQ(tipCount(), tipsBefore) << reply << ": no tip";
        }
        for (blib::Node* f : scene->getChildren())
            if (f->getLocalZOrder() == 100)
                for (blib::Node* part : f->getChildren())
                    if (auto* sprite = dynamic_cast<blib::Sprite*>(part)) {
                        EXPECT_TRUE(sprite->getSpriteFrame()) << reply << ": a reward without its picture";
                    }
        seconds(3);
    }
    EXPECT_EQ(data()->getLifeCur(), kMax);
}

// Twenty thousand rewards are credited in one commit and rise as one picture, not one save and one
// picture per entry: the write-ahead log of a store committed once per entry grows past the thousand
// pages at which it is folded back, one commit stays a few pages long.
TEST_F(CouponTest, AReplyOfTwentyThousandRewardsIsOneSave) {
    std::string reply = R"({"state":0,"rewards":[)";
    for (int i = 0; i < 20000; ++i) reply += std::string(i ? "," : "") + R"({"reward_type":8,"reward_num":1})";
    reply += "]}";
    const unsigned coins = data()->getCoin();
    const std::string wal = blib::FileUtils::getInstance()->getWritablePath() + "save.db-wal";
    std::error_code ec;
    const auto walBefore = std::filesystem::file_size(wal, ec);
    page->onCouponReply(Net::SUCCESS, reply);
    EXPECT_EQ(data()->getCoin(), coins + 20000);
    EXPECT_EQ(flights(), 1);
    const auto walAfter = std::filesystem::file_size(wal, ec);
    ASSERT_FALSE(ec) << wal;
    EXPECT_LT(walAfter, (ec ? 0 : walBefore) + 64 * 4096) << "the store was committed more than once";
}

// A code the server could not be sent whole is refused on the spot as invalid; a long code typed into
// the field stays inside its slot with its end in view.
TEST_F(CouponTest, ALongCodeIsInvalidAndStaysInsideTheField) {
    page->getField()->setString(std::string(600, 'A'));
    page->onClickSure(nullptr);
    frames(2);
    EXPECT_EQ(tipsShowing("tip_couponinvaild"), 1);
    EXPECT_FALSE(Helper::s_netTip) << "nothing failed on the network";
    EXPECT_EQ(Pages::loadingCount, 0);

    const blib::Rect slot = page->getSlot()->getBoundingBox();
    for (const std::string& text : {std::string("SPRING"), std::string(40, 'W'), std::string(600, 'A')}) {
        page->getField()->setString(text);
        frames(1);
        blib::TextField* field = page->getField();
        auto* clip = dynamic_cast<blib::ClippingNode*>(field->getParent());
        ASSERT_TRUE(clip) << "the field is drawn through a window";
        const blib::Rect window = clip->getStencil()->getBoundingBox();
        EXPECT_GE(window.getMinX(), slot.getMinX()) << text.size();
        EXPECT_LE(window.getMaxX(), slot.getMaxX()) << text.size();
        const blib::Rect box = field->getBoundingBox();
        // The end of the text, where the player types, is inside the window; a short text is whole in it.
        EXPECT_LE(box.getMaxX(), window.getMaxX() + 0.5f) << text.size();
        EXPECT_GT(box.getMaxX(), window.getMinX()) << text.size();
        if (text.size() < 10) {
            EXPECT_GE(box.getMinX(), window.getMinX()) << text;
        }
        EXPECT_GE(field->getFontSize(), 16) << "still readable";
    }
}
