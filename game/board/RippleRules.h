#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "engine/core/Types.h"

class BLIB;
class Stage;

// The ripple a docked bubble sends through the bubbles around it: who moves, and along which points.
// The level runs the moves (tag 5 actions) and owns the question of what is on screen.
class RippleRules final {
public:
    // Whether a bubble is low enough to be seen (the level tests its position in the layer).
    using OnScreen = std::function<bool(const BLIB&)>;

    // The neighbours of `b` that may ripple and are not in `visited` (ids), clockwise from the upper
    // right; each is added to `visited` and appended to `all` as well as to the result.
    static std::vector<BLIB*> getAround(const Stage& stage, uint16_t firstBodyRow, const BLIB& b,
                                        const OnScreen& onScreen, std::vector<BLIB*>& all,
                                        std::set<uint32_t>& visited);
    // The docked bubble first, then in order of discovery every bubble up to three steps away.
    static std::vector<BLIB*> gather(const Stage& stage, uint16_t firstBodyRow, BLIB& docked,
                                     const OnScreen& onScreen);

    // The swing of `s`: the unit direction from the docked bubble's position to s's cell centre (the
    // shot's direction for the docked bubble itself), halved two cells away and cut to 0.3 three away.
    static blib::Vec2 swing(const BLIB& s, const BLIB& docked, blib::Vec2 centre, blib::Vec2 dockedPos);
    // Hidden bubbles and wheels keep still; they are only put back on their cell centres.
    static bool sways(const BLIB& s);
    // The four points a swaying bubble moves through, kStepSeconds each, before it settles on `centre`.
    static std::array<blib::Vec2, 4> swayPath(blib::Vec2 centre, blib::Vec2 swing);

    static constexpr float kStepSeconds = 0.15f;
};
