#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One point of the home map, stage or gate; copied by value.
struct STAGE_POINT_PROTO {
    uint32_t stageId = 0;     // 0 marks a gate
    uint32_t idx = 0;         // position in the map, from the file's order
    float x = 0;              // map units
    float y = 0;              // map units, 0 = bottom of the map
    uint32_t needStars = 0;   // gate: stars that open it
    uint32_t unlockCoin = 0;  // gate: coins that open it instead

    bool operator==(const STAGE_POINT_PROTO&) const = default;
};

// The map points in map order; "CurStageIdx" is a position in this list.
extern std::vector<STAGE_POINT_PROTO> s_pointProtos;

// The most points a map may hold: positions are kept in 8 bits elsewhere.
inline constexpr size_t kMaxMapPoints = 255;

// The map's layout: each section holds twenty stages and ends on the gate that opens the next, so gates
// stand at positions 20, 41, 62, ... The home map and the level end find the frontier stage from a position
// with these two, and "waypoints.cfg" must follow them.
inline constexpr uint32_t kStagesPerSection = 20;
inline constexpr bool isGatePosition(uint32_t p) { return p % (kStagesPerSection + 1) == kStagesPerSection; }
// The stage at a non-gate position; at a gate, the first stage behind it.
inline constexpr uint32_t stageAtPosition(uint32_t p) { return p - p / (kStagesPerSection + 1) + 1; }

// Saves from before these sections kept their frontier on a map with a gate at every twentieth point
// (positions 20, 40, 60, ...). The position of the same stage, or of the same gate, on today's map of
// `stages` stages; a gate that today's map no longer has gives the first stage that stood behind it.
inline constexpr uint32_t positionFromGateEveryTwentieth(uint32_t old, uint32_t stages) {
    const bool atGate = old >= kStagesPerSection && old % kStagesPerSection == 0;
    const uint32_t gate = atGate ? old / kStagesPerSection : 0;
    if (gate != 0 && gate * kStagesPerSection < stages) return gate * (kStagesPerSection + 1) - 1;
    const uint32_t stage = (gate != 0 ? old + 1 : old) - old / kStagesPerSection + 1;
    return stage - 1 + (stage - 1) / kStagesPerSection;
}

// Reads the bytes of "waypoints.cfg" into `out`, replacing its content. On any fault of the file it returns
// false with `out` empty and the reason in `why`; it never reads outside `data`.
bool readStagePoints(const uint8_t* data, size_t size, std::vector<STAGE_POINT_PROTO>& out, std::string& why);
