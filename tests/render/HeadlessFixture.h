#pragma once
#include <gtest/gtest.h>

#include <optional>

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "tests/support/TestWorld.h"

// No window and no pixels: a 640×960 null view with a running scene, frames of 1/60 s, the random helper
// seeded. For what needs time, input and caches but not drawing; the caches are emptied at the end.
class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        world.emplace(blib::test::WorldDef{.seedRandom = true});
        director = world->director;
        scene = world->scene;
    }
    void TearDown() override {
        world.reset();
        blib::SpriteFrameCache::destroyInstance();
        blib::TextureCache::destroyInstance();
    }
    void frame(int n = 1) { world->frame(n); }

    std::optional<blib::test::World> world;
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};
