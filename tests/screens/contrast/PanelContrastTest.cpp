/*
 * Opens the game's dialog pages in a headless view and counts their panels, labels and word
 * pictures with PanelLooks, to check that the high-contrast looks come and go with the setting.
 * The first test walks the table from pages(), whose rows know how to open a page and how to close
 * it again. The others tap the switches on the settings page and look at that page, at a dialog
 * shown again later and at a sprite on the scene behind. A page gets time to settle after opening,
 * before it is looked at.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/widgets/Button.h"
#include "game/app/PageControls.h"
#include "game/app/PageQuitGame.h"
#include "game/app/PageSettings.h"
#include "game/progress/Accessibility.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageItem.h"
#include "game/screens/PageShareChooser.h"
#include "game/screens/PageSign.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PageUnlockStage.h"
#include "game/screens/PurchaseSingle.h"
#include "game/ui/Confirm.h"
#include "game/ui/QuitConfirm.h"
#include "tests/screens/contrast/PanelLooks.h"
#include "tests/screens/stage/StageFixture.h"

// Every page with a text panel, opened with high contrast off and on: on, each panel frame is dark, each
// label light with a black outline, and each dark-lettered word shown as its light twin; off, none of it.
// The pictures stay in the build tree (tests/screens/contrast) for eyes.
class PanelContrastTest : public ScreenshotFixture<StageFixture> {
protected:
    const char* shotFolder() const override { return "contrast"; }
    void SetUp() override {
        ScreenshotFixture::SetUp();
        // GTEST_SKIP in a base SetUp only returns from that function, so the skip has to be asked
        // for again before going on.
        if (IsSkipped()) return;
        // Takes the callback and never calls it, so no time reply can change a page while it is
        // being counted.
        Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
        PageSign::loadSignCfg();
    }
    void TearDown() override {
        Hosts::setTimeRequest(nullptr);
        ScreenshotFixture::TearDown();
    }

    // One row of the table: close() is handed the node that open() returned, for the pages that
    // are closed through their pointer and not by tag.
    struct Page {
        const char* name;
        std::function<blib::Node*()> open;   // the page's root, shown
        std::function<void(blib::Node*)> close;
        // Checked both ways: a word found on a page whose row says false fails the test too.
        bool hasWords = false;                // holds a twinned word
    };
    static void closeTag(PAGE_TAG tag) { Pages::getInstance()->close(tag); }
    std::vector<Page> pages() {
        // Three ways to close. Registered pages go by tag and ignore the node, the other two act
        // on the node itself. The cast in `dialog` is unchecked, so use it only in rows whose
        // open() returns a Dialog.
        auto registered = [](PAGE_TAG tag) { return [tag](blib::Node*) { closeTag(tag); }; };
        auto removed = [](blib::Node* page) { page->removeFromParent(); };
        auto dialog = [](blib::Node* page) { static_cast<Dialog*>(page)->close(nullptr); };
        return {
            {"stage_enter", [] {
                 auto* p = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
                 p->setStage(1);
                 return p;
             }, registered(PAGE_STAGE_ENTER), true},
            {"shop", [] { return Pages::getInstance()->open<PageItem>(PAGE_ITEM); }, registered(PAGE_ITEM)},
            {"buy_item", [] {
                 auto* p = Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
                 p->updateWithId(4);
                 return p;
             }, registered(PAGE_PURCHASE_SINGLE)},
            {"gate", [] {
                 auto* p = Pages::getInstance()->open<PageUnlockStage>(PAGE_UNLOCK_STAGE);
                 p->updateWithIdx(2);
                 return p;
             }, registered(PAGE_UNLOCK_STAGE), true},
            {"sign_in", [] { return Pages::getInstance()->open<PageSign>(PAGE_SIGN); }, registered(PAGE_SIGN)},
            {"coupon", [] { return Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY); }, registered(PAGE_CDKEY), true},
            {"confirm", [] { return Pages::getInstance()->open<Confirm>(PAGE_CONFIRM); }, registered(PAGE_CONFIRM)},
            {"give_up", [] { return Pages::getInstance()->open<QuitConfirm>(PAGE_QUIT_CONFIRM); },
             registered(PAGE_QUIT_CONFIRM), true},
            {"settings", [] { return PageSettings::open(); }, dialog},
            {"controls", [] { return PageControls::open(); }, dialog},
            {"quit_game", [this] { return PageQuitGame::showOn(scene); }, removed, true},
            {"share", [] { return PageShareChooser::show([](int) {}); }, removed},
        };
    }
};

TEST_F(PanelContrastTest, EveryTextPanelIsDarkWithLightWritingOnlyWhenTheSettingIsOn) {
    data()->setCurStageIdx(1);
    for (const bool on : {false, true}) {
        Accessibility::setHighContrast(on);
        for (const Page& page : pages()) {
            SCOPED_TRACE(testing::Message() << page.name << (on ? " high contrast" : " default"));
            blib::Node* root = page.open();
            ASSERT_NE(root, nullptr);
            seconds(0.6f);  // the panel at rest
            shot(std::string(page.name) + (on ? "_hc" : ""));
            const PanelLooks looks = PanelLooks::of(root);
            // Without a panel the next check would hold as 0 == 0 when the setting is on.
            EXPECT_GE(looks.panels, 1);
            EXPECT_EQ(looks.darkPanels, on ? looks.panels : 0);
            EXPECT_EQ(looks.litLabels, on ? looks.labels : 0);
            EXPECT_EQ(looks.darkWords + looks.lightWords > 0, page.hasWords) << looks.seen;
            // Picks the kind that must be absent: with the setting on no dark word may be left,
            // with it off no light twin may show. With the check above, a page that has words must
            // show them in the right kind.
            EXPECT_EQ(on ? looks.darkWords : looks.lightWords, 0) << looks.seen;
            page.close(root);
            // 24 frames for the page to go before the next row opens.
            seconds(0.4f);
        }
    }
}

TEST_F(PanelContrastTest, APageKeptBetweenShowingsAndTheSettingsPageFollowAChangeBothWays) {
    auto* entry = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    entry->setStage(1);
    seconds(1);
    closeTag(PAGE_STAGE_ENTER);
    seconds(0.5f);

    PageSettings* settings = PageSettings::open();
    ASSERT_NE(settings, nullptr);
    seconds(1);
    // Lit labels are counted before the first tap, because the second tap must bring the page back
    // to this number.
    const PanelLooks before = PanelLooks::of(settings);
    ASSERT_GT(before.labels, 0);
    // The high-contrast switch, as the player taps it.
    std::vector<blib::Button*> switches;
    // The switches are told from the panel's other buttons by their x alone, compared exactly. If
    // the layout moves them, the list comes out empty and the size check stops the test before it
    // indexes.
    for (blib::Node* c : settings->getPanel()->getChildren())
        if (auto* b = dynamic_cast<blib::Button*>(c); b && b->getPositionX() == 175) switches.push_back(b);
    ASSERT_EQ(switches.size(), 2u);  // reduced motion above high contrast
    tapOn(switches[1]);
    EXPECT_TRUE(Accessibility::highContrast());
    // Counted after the single frame that tapOn runs: the open page has to change at once, without
    // being reopened.
    PanelLooks looks = PanelLooks::of(settings);
    EXPECT_EQ(looks.darkPanels, looks.panels);
    EXPECT_EQ(looks.litLabels, looks.labels);
    tapOn(switches[1]);
    EXPECT_FALSE(Accessibility::highContrast());
    looks = PanelLooks::of(settings);
    EXPECT_EQ(looks.darkPanels, 0);
    EXPECT_EQ(looks.litLabels, before.litLabels);
    // The third tap leaves the setting on for the reopened dialog below.
    tapOn(switches[1]);
    settings->close(nullptr);
    seconds(1);

    // The entry dialog was built under the old setting and is shown again under the new one.
    entry = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    seconds(1);
    looks = PanelLooks::of(entry);
    EXPECT_EQ(looks.darkPanels, looks.panels);
    EXPECT_EQ(looks.darkWords, 0) << looks.seen;
    EXPECT_EQ(looks.lightWords, 1) << looks.seen;
    closeTag(PAGE_STAGE_ENTER);
    seconds(0.5f);
    // Changed while the dialog is closed, so the dialog must take up the setting when it is next
    // shown.
    Accessibility::setHighContrast(false);
    entry = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    seconds(1);
    looks = PanelLooks::of(entry);
    EXPECT_EQ(looks.darkPanels, 0);
    EXPECT_EQ(looks.lightWords, 0) << looks.seen;
    EXPECT_EQ(looks.darkWords, 1) << looks.seen;
}

// Off must read as off without telling two greens apart: another button and another sign.
TEST_F(PanelContrastTest, TheSettingsSwitchesShowOffAsAGreyCrossAndOnAsAGreenTick) {
    PageSettings* settings = PageSettings::open();
    ASSERT_NE(settings, nullptr);
    seconds(1);
    std::vector<blib::Button*> switches;
    for (blib::Node* c : settings->getPanel()->getChildren())
        if (auto* b = dynamic_cast<blib::Button*>(c); b && b->getPositionX() == 175) switches.push_back(b);
    ASSERT_EQ(switches.size(), 2u);
    auto* cache = blib::SpriteFrameCache::getInstance();
    auto look = [&](blib::Button* b) {
        blib::Sprite* image = b->getRendererNormal();
        const blib::SpriteFrame* frame = image->getSpriteFrame();
        const auto* label = dynamic_cast<blib::Label*>(image->getChildren().at(0));
        const std::string frameName = frame == cache->getSpriteFrameByName("bt_7")           ? "bt_7"
                                      : frame == cache->getSpriteFrameByName("bt_switch_off") ? "bt_switch_off"
                                                                                              : "?";
        return frameName + " " + (label ? label->getString() : "?");
    };
    EXPECT_EQ(look(switches[0]), "bt_switch_off \u2715 OFF");
    tapOn(switches[0]);
    EXPECT_TRUE(Accessibility::reducedMotion());
    EXPECT_EQ(look(switches[0]), "bt_7 \u2713 ON");
    EXPECT_EQ(look(switches[1]), "bt_switch_off \u2715 OFF");
    tapOn(switches[0]);
    EXPECT_FALSE(Accessibility::reducedMotion());
    EXPECT_EQ(look(switches[0]), "bt_switch_off \u2715 OFF");
    shot("settings_switches");
}

// The map's captions are no panel: the settings switch swaps them on the scene behind it, both ways.
TEST_F(PanelContrastTest, TheSwitchSwapsTheCaptionsOnTheSceneBehind) {
    auto* cache = blib::SpriteFrameCache::getInstance();
    blib::Sprite* caption = Helper::addSprite(scene, "tn_shop", {320, 100});
    PageSettings* settings = PageSettings::open();
    ASSERT_NE(settings, nullptr);
    seconds(1);
    blib::Button* hc = nullptr;
    // No break here: the last match wins, the same button as switches[1] in the tests above.
    for (blib::Node* c : settings->getPanel()->getChildren())
        if (auto* b = dynamic_cast<blib::Button*>(c); b && b->getPositionX() == 175) hc = b;  // the lower one
    ASSERT_NE(hc, nullptr);
    tapOn(hc);
    EXPECT_EQ(caption->getSpriteFrame(), cache->getSpriteFrameByName("tn_shop.hc"));
    tapOn(hc);
    EXPECT_EQ(caption->getSpriteFrame(), cache->getSpriteFrameByName("tn_shop"));
}
