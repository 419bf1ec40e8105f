#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board/StageProto.h"

// A level for the fuzzer: a stage definition and what the player does in it, decoded from a compact run of
// bytes. Every run of bytes decodes to a plan the stage loader accepts (a short one reads as zeros past its
// end), so that libFuzzer's mutations and the seeded random boards of `blib-sim --fuzz` explore the same
// space: every goal mode, both staggers, boards up to 20 rows with every board value code and buff, launcher
// queues with the item bubbles, unlimited shots where the mode still ends the level, pre-level items.
struct LevelPlan {
    enum class Act : uint8_t { Aim, Swap, Item };
    struct Action {
        Act act = Act::Aim;
        float degrees = 90;  // Aim: the finger's direction from the launcher, 8 to 172 degrees
        int item = 0;        // Item: 0 to 5, the button tapped
    };

    STAGE_PROTO proto;
    std::array<bool, 3> preItems{};  // Line, Board, Cover chosen before the level
    std::vector<Action> actions;     // in order; when they run out the aims come from the engine's random helper
    uint32_t seed = 0;               // seeds the engine's random sources for the level

    static LevelPlan decode(const uint8_t* data, size_t size);
    // The bytes of random plan `seed` (splitmix64): the same seed always gives the same level.
    static std::vector<uint8_t> randomBytes(uint64_t seed, size_t size = 2048);
    // One line that says what the level is ("mode 2, short top, 14 rows, 23 shots, ...").
    std::string describe() const;
};
