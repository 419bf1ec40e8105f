#pragma once
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/AutoreleasePool.h"
#include "tests/support/TestWorld.h"

// A fresh director on a headless 640x960 view with a running scene, stepped frame by frame.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override { freshWorld(); }
    void TearDown() override { world.reset(); }
    // Ends the world the test has and starts a new one.
    void freshWorld() {
        world.reset();
        world.emplace();
        director = world->director;
        scene = world->scene;
    }
    void frame(int n = 1) { world->frame(n); }

    std::optional<blib::test::World> world;
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};
