#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Renderer.h"
#include "engine/core/Types.h"

class Battle;

// The director and the game's singletons for one headless level, as the game has them without a window:
// a fresh save folder, the virtual clock, seeded randomness, the level's resources loaded, and a replay's
// opening (no cloud). Gone with the object, so that the next level starts from nothing; only what the
// level reads and never changes (sprite frames, the fight atlas, decoded sounds) stays for the next.
class SimSession final {
public:
    SimSession(const std::string& dataDir, uint32_t seed);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    // Frees what the sessions kept for the next level; for the owner of a series of levels, at its end.
    static void dropKeptResources();
    SimSession& operator=(const SimSession&) = delete;

    // A level's frame as the game gives it headless.
    static constexpr double kFrame = 1.0 / 60.0;
    static void frame();
    // A design-space touch on the level (`at` in its layer): 0 began, 1 moved, 2 ended.
    static void touch(Battle& battle, int phase, blib::Vec2 at);

private:
    blib::NullView m_view{{640, 1136}};
};
