/*
 * Sends shares through the desktop share kit, whose outcome each test scripts in advance, and
 * checks what comes back: recorded lines, toasts, coins. A share and its bonus are separate steps;
 * the sign page's handler does both, while PageShared's share functions pay nothing. The bonus is
 * paid once a day, tracked by the first-share flag, which is 0 while it is due and 1 once paid.
 * Frames must run after each share before its results are checked.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/widgets/Button.h"
#include "game/app/StartScene.h"
#include "game/screens/PageShared.h"
#include "game/screens/PageSign.h"
#include "host/Settings.h"
#include "host/ShareSDK.h"
#include "tests/screens/dialogs/DialogsFixture.h"

using namespace cn::sharesdk;

class ShareTest : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        if (IsSkipped()) return;
        PageShared::s_shareContent.clear();
        ASSERT_TRUE(PageShared::loadSharedCfg());
        ASSERT_TRUE(PageSign::loadSignCfg());
        // No time reply is delivered, so the date moves only when a test calls updateServerTime
        // itself.
        Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
        C2DXShareSDK::open("0123456789ab", false);
        // The handler captures this fixture, so TearDown has to remove it before the object is
        // destroyed.
        blib::host::ShareKitDesktop::setToastHandler([this](const std::string& t) { toasts.push_back(t); });
        s_useShared = true;
        UserData::getInstance()->setIsFirstShare(0);
    }
    void TearDown() override {
        blib::host::ShareKitDesktop::setToastHandler(nullptr);
        // The scripted outcome is kept outside the fixture, so success is put back for the next
        // test after one that ended on a failure or cancel.
        blib::host::ShareKitDesktop::setScriptedOutcome(C2DXResponseStateSuccess, C2DXPlatTypeWeixiSession);
        Hosts::setTimeRequest(nullptr);
        s_useShared = false;
        DialogsFixture::TearDown();
    }
    // Reads the whole file again on each call, one entry per recorded share in the order they were
    // made. If the file does not exist the result is empty.
    std::vector<std::string> shares() {
        std::vector<std::string> lines;
        std::ifstream in(dataDir + "/shares.jsonl");
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::vector<std::string> toasts;
};

TEST_F(ShareTest, TheContentDictionary) {
    ASSERT_FALSE(PageShared::s_shareContent.empty());
    EXPECT_NE(PageShared::s_shareContent.front().find("pandas"), std::string::npos);
    EXPECT_EQ(PageShared::s_packageName, "blib - bubble island");
    const std::string base = blib::host::Settings::current().shareUrl;
    // The arguments are stars, score and maximum score, and appear in the query in that order.
    EXPECT_EQ(PageShared::stagePassedUrl(2, 12345, 20000),
              base + "/share/stage_passed.html?stars=2&score=12345&maxs=20000");
    const auto c = PageShared::content(PageShared::signedUrl());
    EXPECT_EQ(c.at("url"), base + "/share/signed.html");
    EXPECT_EQ(c.at("siteUrl"), c.at("url"));
    EXPECT_EQ(c.at("image"), dataDir + "/icon.png");
    EXPECT_EQ(c.at("content"), PageShared::s_shareContent.front());
    EXPECT_EQ(c.at("title"), PageShared::s_packageName);
    EXPECT_EQ(c.at("description"), "test description");
    EXPECT_EQ(c.at("type"), "2");
}

TEST_F(ShareTest, TheSignPageSharePaysTheDailyBonusOnce) {
    PageSign* page = Pages::getInstance()->open<PageSign>(PAGE_SIGN);
    // The share button fades in, so its full opacity can only be checked after the animation.
    frames(70);
    blib::Button* share = page->getShareButton();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->getOpacity(), 255) << "faded in";
    blib::Node* hint = share->getRendererNormal()->getChildByName("iconSp");
    ASSERT_TRUE(hint);
    const unsigned coins = data()->getCoin();
    int coinEvents = 0;
    Helper::regEventListener(EVT_COINS_CHANGED, [&](blib::EventCustom*) { ++coinEvents; }, this);

    page->shareForWechatTimeLineMenuItemClick(share);
    frames(2);
    page->shareForWechatTimeLineMenuItemClick(share);
    frames(2);
    // Removed before the second bonus further down, so coinEvents counts only the two clicks
    // above; it also must not outlive the local it refers to.
    Helper::unregEventListener(this, 0);
    EXPECT_FALSE(hint->isVisible());
    // Both clicks share, giving two recorded lines, but only the first pays: 100 coins and one
    // event.
    EXPECT_EQ(data()->getCoin(), coins + 100);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_EQ(data()->getIsFirstShare(), 1u);
    const auto lines = shares();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/share/signed.html"), std::string::npos);
    EXPECT_TRUE(toasts.empty()) << "a successful share says nothing";

    // The win page's share the same day pays nothing more.
    EXPECT_FALSE(PageShared::payShareBonus());
    EXPECT_EQ(data()->getCoin(), coins + 100);

    // The next day's page, drawn before collecting, makes the bonus due again.
    Hosts::getInstance()->updateServerTime(static_cast<unsigned>(blib::Clock::deviceSeconds()) + 86400);
    // Computed after the clock moved on by 86400 seconds, one day. If today was day N, it is now N
    // + 1 and the last sign-in becomes N, so the page has a new day to collect and updateUI resets
    // the flag to 0.
    data()->setLastSignTime(Hosts::getDays(Hosts::getInstance()->getTime(), 0) - 1);
    page->updateUI();
    EXPECT_EQ(data()->getIsFirstShare(), 0u);
    EXPECT_TRUE(PageShared::payShareBonus());
    EXPECT_EQ(data()->getCoin(), coins + 200);
}

TEST_F(ShareTest, ClosingAndReopeningTheSignPageTheSameDayPaysNoSecondBonus) {
    const unsigned coins = data()->getCoin();
    // Each visit builds the page anew, and drawing it on the same day must not make the bonus due
    // again. Three shares therefore add 100 coins, not 300.
    for (int visit = 0; visit < 3; ++visit) {
        PageSign* page = Pages::getInstance()->open<PageSign>(PAGE_SIGN);
        frames(2);
        page->shareForWechatTimeLineMenuItemClick(page->getShareButton());
        frames(2);
        Pages::getInstance()->close(PAGE_SIGN);
        frames(2);
    }
    EXPECT_EQ(data()->getCoin(), coins + 100);
    // Nor after a restart: the day it was paid is kept.
    UserData::create_instance()->loadAll();
    // The data was just read back from storage, so this refusal rests on what was saved and not on
    // memory.
    EXPECT_FALSE(PageShared::payShareBonus());
    EXPECT_EQ(data()->getCoin(), coins + 100);
}

TEST_F(ShareTest, OutcomesOfAShare) {
    // A null toast means that none may appear. An outcome of Begin is reported like a cancel.
    const struct {
        C2DXResponseState state;
        const char* toast;
    } cases[] = {
        {C2DXResponseStateSuccess, nullptr},
        {C2DXResponseStateFail, "share failure"},
        {C2DXResponseStateCancel, "share cancel"},
        {C2DXResponseStateBegin, "share cancel"},
    };
    for (const auto& c : cases) {
        // Toasts pile up over the loop, so the list is emptied for the count of one to apply to
        // this share alone.
        toasts.clear();
        blib::host::ShareKitDesktop::setScriptedOutcome(c.state, C2DXPlatTypeWeixiTimeline);
        const unsigned coins = data()->getCoin();
        PageShared::shareStagePassed(3, 900, 1000);
        frames(2);
        if (c.toast) {
            ASSERT_EQ(toasts.size(), 1u) << c.state;
            EXPECT_EQ(toasts[0], c.toast);
        } else {
            EXPECT_TRUE(toasts.empty());
        }
        EXPECT_EQ(data()->getCoin(), coins) << "sharing alone pays nothing; the pages pay the bonus";
    }
    EXPECT_NE(shares().back().find("stars=3&score=900&maxs=1000"), std::string::npos);
}

// With the handler the launch installs, a failed or cancelled share shows its picture tip.
TEST_F(ShareTest, ToastsShowAsPictureTips) {
    // Replaces the collecting handler from SetUp, so here the toasts vector stays empty and the
    // tips on screen are counted instead.
    blib::host::ShareKitDesktop::setToastHandler(PageShared::showToast);
    for (auto [state, tip] : {std::pair{C2DXResponseStateFail, "tip_share_failure"},
                              std::pair{C2DXResponseStateCancel, "tip_share_cancel"}}) {
        blib::host::ShareKitDesktop::setScriptedOutcome(state, C2DXPlatTypeWeixiTimeline);
        const size_t before = tipCount();
        PageShared::shareSigned();
        frames(2);
        // The two checks together mean that the expected tip appeared once and no other came with
        // it.
        EXPECT_EQ(tipsShowing(tip), 1) << tip;
        EXPECT_EQ(tipCount(), before + 1) << tip;
        // Gives the tip time to disappear; one that vanished during the next two frames would
        // upset the following comparison of counts.
        seconds(2);
    }
    blib::host::ShareKitDesktop::setScriptedOutcome(C2DXResponseStateSuccess, C2DXPlatTypeWeixiTimeline);
    const size_t before = tipCount();
    PageShared::shareSigned();
    frames(2);
    EXPECT_EQ(tipCount(), before) << "a share that worked says nothing";
}
