#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/Types.h"

class BLIB;
class Stage;

// Which bubbles lose their hold on the board, and how they start falling. A bubble holds while a chain
// of occupied neighbouring cells in the playing rows links it to row `firstBodyRow` or to an anchor;
// values and buffs play no part (hidden, frozen, stone, iron and wheels conduct like the rest).
class FallRules final {
public:
    // The unattached bubbles of rows firstBodyRow and below, in ascending id order. The model is not
    // changed; the level enters their ids into its falling ids and takes them out (Stage::clearByList).
    static std::vector<BLIB*> findFall(const Stage& stage, uint16_t firstBodyRow);
    // Adds to `visited` (ids) every bubble reachable from `from`; `from` itself is the caller's to add.
    static void findAttachPoint(const Stage& stage, uint16_t firstBodyRow, const BLIB* from,
                                std::set<uint32_t>& visited);

    // The unit direction a bubble of `row` starts falling in. Always draws two uniform numbers from the
    // engine's random helper (x first) and points that way, unless `awayFrom` (the bubble's position minus
    // the origin's) is given. A bubble of a row up to firstBodyRow never starts upward.
    static blib::Vec2 fallDirection(uint16_t row, uint16_t firstBodyRow,
                                    std::optional<blib::Vec2> awayFrom = std::nullopt);
    // The speed it is given on the frame after, 0 to 499 units per second, drawn from lrand48 then.
    static float fallSpeed();
};
