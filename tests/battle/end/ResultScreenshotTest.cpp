#include <gtest/gtest.h>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/widgets/Button.h"
#include "game/app/StartScene.h"
#include "game/screens/Failure.h"
#include "game/screens/PagePause.h"
#include "game/screens/Win.h"
#include "tests/battle/end/EndLevel.h"

// The three pages drawn for real over a level; the pictures stay in the build tree for eyes. Each must
// cover the middle of the screen with its panel: far more of the centre column differs from the level
// under it than the level's own frame to frame changes.
class ResultScreenshotTest : public EndLevel {
protected:
    std::unique_ptr<blib::View> makeView() override {
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(640, 1136);
        auto v = blib::SdlView::create(o);
        sdl = v.get();
        return v;
    }
    std::vector<uint8_t> pixels() {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        director->drawFrame(1.0 / 60.0);
        EXPECT_TRUE(sdl->sdlRenderer()->readFrame(px, w, h));
        return px;
    }
    // Saves the frame; returns how many pixels of the centre column differ from `under`.
    int shot(const std::string& name, const std::vector<uint8_t>& under) {
        const std::vector<uint8_t> px = pixels();
        EXPECT_TRUE(sdl->saveScreenshot(std::string(BLIB_BINARY_DIR) + "/tests/battle/end/" + name + ".png"));
        int differ = 0;
        for (int y = 0; y < 1136 && under.size() == px.size(); ++y) {
            const size_t i = (static_cast<size_t>(y) * 640 + 320) * 4;
            differ += std::abs(px[i] - under[i]) + std::abs(px[i + 1] - under[i + 1]) +
                          std::abs(px[i + 2] - under[i + 2]) >
                      30;
        }
        return differ;
    }
    blib::SdlView* sdl = nullptr;
};

TEST_F(ResultScreenshotTest, WinFailureAndPause) {
    if (!open(proto())) GTEST_SKIP() << "no video: " << blib::SdlView::lastError();
    const std::vector<uint8_t> level = pixels();

    battle->onClickPause(nullptr);
    seconds(1);
    EXPECT_GT(shot("pause", level), 1136 / 3);
    tap(page<PagePause>(PAGE_PAUSE)->getButton(2));
    seconds(0.5);

    battle->starCount = 3;
    battle->score = 12340;
    // As the game offers sharing: the share button under the panel.
    s_useShared = true;
    ASSERT_TRUE(end(WON));
    seconds(6);
    s_useShared = false;
    EXPECT_GT(shot("win", level), 1136 / 3);

    fresh();
    ASSERT_TRUE(open(proto(MODE_TIMING)));
    const std::vector<uint8_t> timed = pixels();
    ASSERT_TRUE(end(LOST));
    seconds(3.5);
    const std::vector<uint8_t> failure = pixels();
    EXPECT_GT(shot("failure", timed), 1136 / 3);
    // Too few coins for the continue: the notice over the page.
    data()->setCoin(20);
    tap(page<Failure>(PAGE_FAILURE)->getContinueButton());
    frame(2);
    EXPECT_GT(shot("failure_no_coins", failure), 1136 / 10);
}
