/*
 * Hands effect names to one plugged-in function pointer, or drops them.
 */
#include "game/services/Sound.h"

namespace {
Sound::Player s_player = nullptr;
}  // namespace

void Sound::play(const std::string& file) {
    if (s_player) s_player(file);
}

void Sound::setPlayer(Player player) { s_player = player; }
