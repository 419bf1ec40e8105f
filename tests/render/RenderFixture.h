#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

// A headless offscreen view of W×H pixels with the same design size, a running scene, frames of 1/60 s,
// and the pixels of the last frame.
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int W = 200, H = 200;

    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(W, H);
        view = blib::SdlView::create(o);
        ASSERT_TRUE(view) << blib::SdlView::lastError();
        director = blib::Director::getInstance();
        director->setView(view.get());
        director->setDesignResolutionSize(W, H);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        blib::Director::destroyInstance();
        blib::SpriteFrameCache::destroyInstance();
        blib::TextureCache::destroyInstance();
        view.reset();
        blib::Clock::reset();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            director->drawFrame(1.0 / 60.0);
            view->present();
        }
    }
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
