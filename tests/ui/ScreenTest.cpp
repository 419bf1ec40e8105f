#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

#include "engine/core/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/Loading.h"
#include "game/ui/Pages.h"
#include "game/ui/QuitConfirm.h"
#include "tests/support/TestWorld.h"

// The quit confirmation drawn for real over a light scene, with a number label and the network tip; the
// picture is left in the build tree for eyes.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 960;
    void SetUp() override {
        const std::string root = std::string(BLIB_BINARY_DIR) + "/Resources";
        if (!std::filesystem::exists(root + "/base.plist")) GTEST_SKIP() << "no built resources in " << root;
        blib::FileUtils::getInstance()->addSearchPath(root, true);
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(W, H);
        view = blib::SdlView::create(o);
        ASSERT_TRUE(view) << blib::SdlView::lastError();
        world.emplace(blib::test::WorldDef{.design = blib::Size(W, H), .view = view.get()});
        director = world->director;
        scene = world->scene;
        scene->addChild(blib::LayerColor::create(blib::Color4B{250, 240, 200, 255}));
        Pages::create_instance();
        // Other tests of this binary may have put frames of their own under the game's names.
        auto* cache = blib::SpriteFrameCache::getInstance();
        for (const char* sheet : {"base.plist", "fight.plist"}) {
            cache->removeSpriteFramesFromFile(sheet);
            ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet));
        }
    }
    void TearDown() override {
        Pages::destory_instance();
        world.reset();
        view.reset();
    }
    void frames(int n) { world->frame(n); }
    std::unique_ptr<blib::SdlView> view;
    std::optional<blib::test::World> world;
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};

TEST_F(ScreenTest, TheQuitConfirmationIsDrawnOverADimmedScene) {
    Helper::addLabelNum(scene, "1234567", {W / 2, 60}, 0, true);
    Pages::getInstance()->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
    frames(30);
    Helper::showNetTip();
    frames(12);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
    ASSERT_EQ(w, W);
    EXPECT_TRUE(view->saveScreenshot(std::string(BLIB_BINARY_DIR) + "/tests/ui/quit_confirm.png"));
    auto at = [&](int x, int y) {
        return &px[(static_cast<size_t>(y) * W + x) * 4];
    };  // pixel rows top first
    // Outside the panel: the scene dimmed to about half.
    const uint8_t* corner = at(5, 5);
    EXPECT_NEAR(corner[0], 125, 8);
    EXPECT_NEAR(corner[1], 120, 8);
    // Inside the panel (510 × 500 at the centre): a picture, not one colour.
    std::set<uint32_t> colours;
    for (int y = H / 2 - 240; y < H / 2 + 240; y += 3)
        for (int x = W / 2 - 245; x < W / 2 + 245; x += 3) {
            const uint8_t* p = at(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    EXPECT_GE(colours.size(), 20u);
}

TEST_F(ScreenTest, TheLoadingOverlayIsDrawnAboveTheScene) {
    // The overlay is built once per process, with the frames there are at that moment.
    if (Loading::s_loading) GTEST_SKIP() << "the overlay was built earlier in this process";
    ASSERT_TRUE(blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("loading.plist"));
    Pages::getInstance()->showLoading();
    frames(10);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
    EXPECT_TRUE(view->saveScreenshot(std::string(BLIB_BINARY_DIR) + "/tests/ui/loading.png"));
    Pages::getInstance()->hideLoading();
    // The letter row (centre y = H/2 + 50, pixel row H/2 - 50) and the spinner (pixel row H/2 + 50).
    for (int row : {H / 2 - 50, H / 2 + 50}) {
        std::set<uint32_t> colours;
        for (int x = W / 2 - 200; x < W / 2 + 200; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(row) * W + x) * 4];
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
        EXPECT_GE(colours.size(), 3u) << "row " << row;
    }
}
