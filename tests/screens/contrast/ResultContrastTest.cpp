/*
 * Brings up the pause, win and failure pages over real levels with high contrast on, saves a
 * picture of each and checks its counts from PanelLooks. The single test goes through two levels
 * in order, the first for pause and win, the second for failure.
 */
#include <gtest/gtest.h>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/widgets/Button.h"
#include "game/progress/Accessibility.h"
#include "game/screens/Failure.h"
#include "game/screens/PagePause.h"
#include "game/screens/Win.h"
#include "tests/battle/end/EndLevel.h"
#include "tests/screens/contrast/PanelLooks.h"

// The pages over a level (pause, win, failure) with high contrast on.
class ResultContrastTest : public EndLevel {
protected:
    // The caller owns the view; `sdl` only borrows it for shot(). If no view can be created both
    // are null, and the test skips when open() fails.
    std::unique_ptr<blib::View> makeView() override {
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(640, 1136);
        auto v = blib::SdlView::create(o);
        sdl = v.get();
        return v;
    }
    void shot(const std::string& name) {
        frame();
        // The panel tests save here too, so a name used there would be overwritten.
        const std::string folder = std::string(BLIB_BINARY_DIR) + "/tests/screens/contrast";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sdl->saveScreenshot(folder + "/" + name + ".png"));
    }
    void check(const blib::Node* page, bool on, bool words) {
        const PanelLooks looks = PanelLooks::of(page);
        // Keeps the dark-panel check from passing on a page without panels.
        EXPECT_GE(looks.panels, 1);
        EXPECT_EQ(looks.darkPanels, on ? looks.panels : 0);
        EXPECT_EQ(looks.litLabels, on ? looks.labels : 0);
        EXPECT_EQ(looks.darkWords + looks.lightWords > 0, words) << looks.seen;
        EXPECT_EQ(on ? looks.darkWords : looks.lightWords, 0) << looks.seen;
    }
    blib::SdlView* sdl = nullptr;
};

// With the setting off these pages are as ResultScreenshotTest and ResultPagesTest see them.
TEST_F(ResultContrastTest, PauseWinAndFailurePanelsUnderHighContrast) {
    Accessibility::setHighContrast(true);
    if (!open(proto())) GTEST_SKIP() << "no video: " << blib::SdlView::lastError();
    // Long enough for each panel to come to rest: the looks are set as it shows.
    battle->onClickPause(nullptr);
    seconds(0.6);
    shot("pause_hc");
    check(page<PagePause>(PAGE_PAUSE), true, false);
    tap(page<PagePause>(PAGE_PAUSE)->getButton(2));
    seconds(0.5);
    battle->starCount = 2;
    battle->score = 4200;
    ASSERT_TRUE(end(WON));
    seconds(2.5);
    shot("win_hc");
    check(page<Win>(PAGE_WIN), true, false);

    fresh();
    // Set again after fresh(), before the second level opens, as it was for the first.
    Accessibility::setHighContrast(true);
    // A failure here is an error and not a skip, since the first level has already opened.
    ASSERT_TRUE(open(proto(MODE_TIMING)));
    ASSERT_TRUE(end(LOST));
    seconds(1.5);
    shot("failure_hc");
    check(page<Failure>(PAGE_FAILURE), true, true);
}
