#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"

namespace blib::test {

// What a test's world is made of. The defaults are the world of most tests: no window and no pixels, a
// 640 × 960 design, the virtual clock.
struct WorldDef {
    Size design{640, 960};
    // Borrowed, and must outlive the world; null gives a null view of the design size.
    View* view = nullptr;
    // Seeds the engine's random helper when set.
    bool seedRandom = false;
    uint32_t seed = 7;
};

// The director on a view with a running scene, one frame already drawn, stepped by whole frames of 1/60 s.
// The director goes when it is destroyed, so that a test (or each case of a table) starts from nothing:
//     std::optional<World> world; world.emplace(def); ... world.reset();
// Caches and the game's singletons are the fixture's: it empties them after the world has gone.
class World {
public:
    explicit World(const WorldDef& def = {}) {
        Clock::setMode(Clock::Mode::Virtual);
        if (def.seedRandom) Random::seed(def.seed);
        if (!def.view) m_nullView = std::make_unique<NullView>(def.design);
        m_view = def.view ? def.view : m_nullView.get();
        director = Director::getInstance();
        director->setView(m_view);
        director->setDesignResolutionSize(def.design.width, def.design.height);
        scene = Scene::create();
        director->runWithScene(scene);
        frame();
    }
    ~World() {
        Director::destroyInstance();
        Clock::reset();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Draws and presents `n` frames.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            director->drawFrame(1.0 / 60.0);
            m_view->present();
        }
    }
    View* view() const { return m_view; }

    Director* director = nullptr;
    Scene* scene = nullptr;

private:
    std::unique_ptr<NullView> m_nullView;
    View* m_view = nullptr;
};

}  // namespace blib::test
