#pragma once
#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"

// A fresh director on a headless 640x960 view with a running scene, stepped frame by frame.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        director = blib::Director::getInstance();
        director->setView(&view);
        director->setDesignResolutionSize(640, 960);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        blib::Director::destroyInstance();
        blib::Clock::reset();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }

    blib::NullView view{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};
