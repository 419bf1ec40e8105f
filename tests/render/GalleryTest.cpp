#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/fx/SkeletonData.h"
#include "engine/gallery/GalleryScene.h"
#include "engine/render/Ime.h"
#include "engine/render/SdlView.h"
#include "tests/render/TestAssets.h"

using namespace blib;

namespace {
// The gallery at the game's headless size; the picture is left in the build tree for eyes.
class GalleryTest : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 1136;
    void SetUp() override {
        Clock::setMode(Clock::Mode::Virtual);
        SdlViewOptions o;
        o.headless = true;
        view = SdlView::create(o);
        ASSERT_TRUE(view) << SdlView::lastError();
        Director::getInstance()->setView(view.get());
        Director::getInstance()->setDesignResolutionSize(640, 1136);
        Director::getInstance()->runWithScene(GalleryScene::create(testAssetDir() + "gallery"));
    }
    void TearDown() override {
        Director::destroyInstance();
        SkeletonData::purgeCache();
        SkeletonAtlas::purgeCache();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        view.reset();
        Clock::reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::getInstance()->drawFrame(1.0 / 60.0);
            view->present();
        }
    }
    std::unique_ptr<SdlView> view;
};
}  // namespace

// Loose by design: every cell shows something of its own, the picture is not one colour, and it is the
// same picture on every run.
TEST_F(GalleryTest, EveryCellShowsSomethingAndRunsRepeat) {
    frames(90);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
    ASSERT_EQ(w, W);
    const std::string shot = std::string(BLIB_BINARY_DIR) + "/tests/render/gallery.png";
    EXPECT_TRUE(view->saveScreenshot(shot));
    // Cells are 3 × 6; look inside each, below its title.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 3; ++col) {
            std::set<uint32_t> colours;
            const int x0 = col * W / 3 + 12, x1 = (col + 1) * W / 3 - 12;
            const int y0 = row * H / 6 + 30, y1 = (row + 1) * H / 6 - 12;  // pixel rows, top first
            for (int y = y0; y < y1; y += 2)
                for (int x = x0; x < x1; x += 2) {
                    const uint8_t* p = &px[(static_cast<size_t>(y) * W + x) * 4];
                    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
                }
            EXPECT_GE(colours.size(), 3u) << "cell " << col << "," << row << " looks empty";
        }
    // Same seed, same frames, same pixels.
    auto run = [&](const std::string& dir) {
        Random::seed(11);
        Director::getInstance()->replaceScene(GalleryScene::create(dir));
        frames(90);
        std::vector<uint8_t> out;
        EXPECT_TRUE(view->sdlRenderer()->readFrame(out, w, h));
        return out;
    };
    const std::string dir = testAssetDir();
    EXPECT_TRUE(run(dir + "a") == run(dir + "b"));
}

TEST_F(GalleryTest, TypingGoesToTheTextFieldOnceItIsTapped) {
    frames(2);
    auto* gallery = dynamic_cast<GalleryScene*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(gallery, nullptr);
    // The text field sits at the centre of cell (1, 2): x 320, y 1136 − 2.5·(1136/6) − 8.
    const Vec2 field(320, 1136 - 2.5f * (1136.0f / 6) - 8);
    auto* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouchBegan(0, field);
    events->dispatchTouchEnded(0, field);
    std::string text = "coupon42";
    events->dispatchCustomEvent(Ime::TEXT_EVENT, &text);
    EXPECT_EQ(gallery->getTypedText(), "coupon42");
}
