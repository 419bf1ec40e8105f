#pragma once
#include <string>

// The one call for a short sound effect, for every part of the game. The audio instance plugs its player in
// while it exists, so that a call made without one (tools, headless tests that start no audio) does nothing,
// and so that this layer needs nothing from the application's.
class Sound final {
public:
    using Player = void (*)(const std::string& file);

    static void play(const std::string& file);
    // Null unplugs it.
    static void setPlayer(Player player);
};
