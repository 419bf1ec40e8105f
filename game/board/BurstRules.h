#pragma once
#include <cstdint>

class BLIB;

// The computed parts of a cleared bubble's burst; the level runs the pictures, sounds and flights.
class BurstRules final {
public:
    enum class Kind {
        Vanish,   // hidden bubbles and wheels: destroyed at once, no animation and no score
        Unchain,  // chained: scores, then goes when its links have shrunk away
        Burst,    // scores, then the burst sequence
    };
    static Kind kind(const BLIB& b);

    // Seconds before a bubble `distance` units from the docked bubble bursts: 0.05 s per bubble
    // diameter, rounded to whole diameters, at most 0.2 s, so the burst spreads outward.
    static float delay(float distance);
    // Points for one burst: 100 for an end-of-level bonus bubble, otherwise 10 per combo step (nothing at
    // combo 0).
    static uint32_t score(uint8_t combo, bool bonus);

    static constexpr float kMaxDelay = 0.2f;
};
