#include "game/progress/KeyGeneratorMT199937.h"

#include <random>

// The one place in the game that reads the platform's random device: scrambling keys must not follow the
// seeded, repeatable sources the game logic uses.
template <>
uint32_t KeyGeneratorMT199937<uint32_t>::operator()() const {
    std::random_device device("default");
    std::mt19937 twister(static_cast<std::mt19937::result_type>(device()));
    return static_cast<uint32_t>(twister());
}
