#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "tests/support/TestWorld.h"

// A headless offscreen view of W×H pixels with the same design size, a running scene, frames of 1/60 s,
// and the pixels of the last frame.
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int W = 200, H = 200;

    void SetUp() override {
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(W, H);
        view = blib::SdlView::create(o);
        ASSERT_TRUE(view) << blib::SdlView::lastError();
        world.emplace(blib::test::WorldDef{.design = blib::Size(W, H), .view = view.get()});
        director = world->director;
        scene = world->scene;
    }
    void TearDown() override {
        world.reset();
        blib::SpriteFrameCache::destroyInstance();
        blib::TextureCache::destroyInstance();
        view.reset();
    }
    void frame(int n = 1) { world->frame(n); }
    // Draws one frame and reads it back.
    void capture() {
        frame();
        int w = 0, h = 0;
        ASSERT_TRUE(view->sdlRenderer()->readFrame(pixels, w, h));
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    // The pixel at (x, y) in design units, origin bottom-left (the pixel whose centre is nearest).
    blib::Color4B at(int x, int y) const {
        const int row = H - 1 - y;
        const uint8_t* p = &pixels[(static_cast<size_t>(row) * W + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<blib::SdlView> view;
    std::optional<blib::test::World> world;
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
    std::vector<uint8_t> pixels;
};

// Prints colours readably in failures.
namespace blib {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace blib
