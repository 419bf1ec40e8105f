#pragma once
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

// No window and no pixels: a 640×960 null view with a running scene, frames of 1/60 s. For what
// needs time, input and caches but not drawing.
class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(7);
        director = blib::Director::getInstance();
        director->setView(&view);
        director->setDesignResolutionSize(640, 960);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        blib::Director::destroyInstance();
        blib::SpriteFrameCache::destroyInstance();
        blib::TextureCache::destroyInstance();
        blib::Clock::reset();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }
    blib::NullView view{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};
