#include <gtest/gtest.h>

#include "engine/core/RefPtr.h"
#include "game/app/StartScene.h"
#include "host/HostApp.h"
#include "host/Settings.h"
#include "tests/screens/dialogs/DialogsFixture.h"

// "More games" on the start page opens the settings' page in a browser; when none can be opened the
// player is told so instead of pressing a button that seems to do nothing.
TEST_F(DialogsFixture, MoreGamesWithoutABrowserSaysSo) {
    using blib::host::HostApp;
    auto& settings = blib::host::Settings::current();
    const std::string savedUrl = settings.moreGamesUrl;
    blib::RefPtr<Start> start(new Start());
    start->release();  // the RefPtr holds the only reference

    const struct {
        const char* url;
        const char* opener;
        int tips;
    } cases[] = {
        {"https://example.com/games", "/nonexistent/blib-opener", 1},
        {"", "true", 1},
        {"https://example.com/games", "true", 0},
    };
    for (const auto& c : cases) {
        settings.moreGamesUrl = c.url;
        HostApp::setUrlOpener(c.opener);
        const int before = tipsShowing("tip_nobrowser");
        start->clickMoreGame(nullptr);
        frames(1);
        EXPECT_EQ(tipsShowing("tip_nobrowser"), before + c.tips) << c.url << " with " << c.opener;
        seconds(2);
    }
    HostApp::setUrlOpener("xdg-open");
    settings.moreGamesUrl = savedUrl;
}
