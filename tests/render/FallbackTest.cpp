/*
 * Covers two paths that need a particular kind of view: clipping with the software renderer, and
 * asynchronous loading when the view is not headless. Each test sets up the Director by hand and
 * steps it with drawFrame(), which draws the scene in one and hands over the finished load in the
 * other. The Director is a singleton that holds a plain pointer to the view, so each test destroys
 * it while the view still exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "tests/render/TestAssets.h"

using namespace blib;

// The software renderer has no layer blending: a clip falls back to the stencil's box, and the rest draws.
TEST(FallbackTest, SoftwareRendererClipsToTheStencilsBox) {
    Clock::setMode(Clock::Mode::Virtual);
    SdlViewOptions o;
    o.headless = true;
    o.forceSoftware = true;
    o.frameSize = Size(100, 100);
    auto view = SdlView::create(o);
    ASSERT_TRUE(view) << SdlView::lastError();
    EXPECT_EQ(view->rendererName(), "software");
    EXPECT_FALSE(view->sdlRenderer()->canUseLayers());
    auto* director = Director::getInstance();
    director->setView(view.get());
    director->setDesignResolutionSize(100, 100);
    Scene* scene = Scene::create();
    // The half-transparent stencil is centred on the node at (50, 50), so its box runs from 40 to
    // 60 both ways.
    auto* clip = ClippingNode::create(Sprite::createWithTexture(Texture2D::createSolid(20, 20, {255, 255, 255, 128})));
    clip->setPosition(50, 50);
    auto* fill = LayerColor::create({0, 0, 255, 255}, 100, 100);
    // Cancels the node's position, so the fill covers the whole frame and any missing blue is due
    // to the clip.
    fill->setPosition(-50, -50);
    clip->addChild(fill);
    scene->addChild(clip);
    director->runWithScene(scene);
    director->drawFrame(1.0 / 60);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
    // The rows are read top down while the test counts y from the bottom, hence the flip. Each
    // pixel has four bytes, with blue at offset 2.
    auto at = [&](int x, int y) { return px[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + 2]; };  // blue
    EXPECT_EQ(at(50, 50), 255);
    // Near a corner of the box, and full blue: the stencil's alpha of 128 plays no part.
    EXPECT_EQ(at(41, 58), 255);
    EXPECT_EQ(at(30, 50), 0);
    EXPECT_EQ(at(50, 70), 0);
    Director::destroyInstance();
    TextureCache::destroyInstance();
    view.reset();
    Clock::reset();
}

namespace {
// A view that says it is a window, so that async loads take the worker thread.
class WindowedNullView final : public View {
public:
    Size getFrameSize() const override { return {64, 64}; }
    bool pollEvents() override { return true; }
    bool isHeadless() const override { return false; }
};
}  // namespace

TEST(FallbackTest, WindowedAsyncLoadsDecodeOnTheWorkerAndDeliverOnTheMainThread) {
    const std::string dir = testAssetDir();
    ASSERT_TRUE(writePng(dir + "a.png", 8, 8, [](int x, int y) { return quadrant(x, y, 8, 8); }));
    WindowedNullView view;
    auto* director = Director::getInstance();
    director->setView(&view);
    const auto mainThread = std::this_thread::get_id();
    Texture2D* got = nullptr;
    bool called = false, onMain = false;
    TextureCache::getInstance()->addImageAsync(dir + "a.png", [&](Texture2D* t) {
        called = true;
        got = t;
        onMain = std::this_thread::get_id() == mainThread;
    });
    EXPECT_FALSE(called);
    // Waits at most 400 rounds of 5 ms or a little over, about two seconds, and stops at delivery.
    // Drawing is essential, as the callback runs from within a frame.
    for (int i = 0; i < 400 && !called; ++i) {
        director->drawFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(called);
    EXPECT_TRUE(onMain);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->pixelAt(7, 7), (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(dir + "a.png"), got);
    Director::destroyInstance();
    TextureCache::destroyInstance();
}
