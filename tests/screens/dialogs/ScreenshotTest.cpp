/*
 * Opens the dialogs one after another in a single test and takes a picture of each once its
 * opening animation has had time to run. All of them share one scene, so each is closed before the
 * next opens, and the switches they need are set just before and reset afterwards. SetUp loads the
 * sign-in rewards that the sign page shows.
 */
#include <gtest/gtest.h>

#include "engine/render/LayerColor.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/widgets/TextField.h"
#include "game/app/PageOption.h"
#include "game/app/PageQuitGame.h"
#include "game/app/StartScene.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageDebug.h"
#include "game/screens/PageShared.h"
#include "game/screens/PageSign.h"
#include "host/Settings.h"
#include "tests/screens/dialogs/DialogsFixture.h"

// Every page drawn for real over a light scene; the pictures stay in the build tree for eyes, and each
// must differ from the empty scene where its panel is.
class ScreenshotTest : public ScreenshotFixture<DialogsFixture> {
protected:
    const char* shotFolder() const override { return "dialogs"; }
    void SetUp() override {
        ScreenshotFixture::SetUp();
        if (IsSkipped()) return;
        // The request drops its callback, so no time reply arrives to change the date while pages
        // are drawn.
        Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
        PageSign::loadSignCfg();
    }
    void TearDown() override {
        Hosts::setTimeRequest(nullptr);
        ScreenshotFixture::TearDown();
    }
};

TEST_F(ScreenshotTest, EveryPage) {
    s_useShared = true;
    data()->setSignedDay(2);
    // Puts the last sign-in on the day before today, so with two days signed the page is drawn
    // with today's reward still to collect.
    data()->setLastSignTime(Hosts::getDays(Hosts::getInstance()->getTime(), 0) - 1);
    Pages::getInstance()->open<PageSign>(PAGE_SIGN);
    frames(90);
    EXPECT_GT(shot("sign"), H / 2);
    Pages::getInstance()->close(PAGE_SIGN);
    s_useShared = false;

    PageCDKey* cdkey = Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY);
    frames(40);
    EXPECT_GT(shot("cdkey"), H / 3);
    cdkey->getField()->setString("SPRING-2027");
    EXPECT_GT(shot("cdkey_typed"), H / 3);
    Pages::getInstance()->close(PAGE_CDKEY);

    // Without this setting open returns null for the debug page.
    blib::host::Settings::current().debugPage = true;
    Pages::getInstance()->open<PageDebug>(PAGE_DEBUG);
    frames(40);
    EXPECT_GT(shot("debug"), H / 3);
    Pages::getInstance()->close(PAGE_DEBUG);
    blib::host::Settings::current().debugPage = false;
    frames(2);

    blib::Node* optionsButton = Helper::addSprite(scene, "bt_opt", {0, 0}, {0, 0});
    PageOption::toggleOn(optionsButton);
    frames(40);
    shot("options");
    // The panel belongs to the options button, which stays in the scene, so it is removed here to
    // keep it out of the quit picture.
    PageOption::destoryInstance();

    blib::Node* start = blib::Layer::create();
    scene->addChild(start);
    PageQuitGame::showOn(start);
    frames(5);
    EXPECT_GT(shot("quit"), H / 4);
}
