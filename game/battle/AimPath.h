#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Types.h"
#include "game/board/HexGrid.h"

// What the aim needs to know of the board, in the level layer's units. The level answers from its nodes;
// tests answer from a plain grid.
class AimBoard {
public:
    virtual ~AimBoard() = default;
    virtual uint16_t rows() const = 0;
    // The cell under a layer point; the row may be rows(), the first row below the board.
    virtual RC cellUnder(blib::Vec2 p) const = 0;
    // Distance from the cell's centre to the layer point `p`, measured as the dock measures it.
    virtual float centreDistance(RC cell, blib::Vec2 p) const = 0;
    // Whether a bubble sits in the cell (row < rows()), and its id.
    virtual bool occupied(RC cell) const = 0;
    virtual uint16_t idAt(RC cell) const = 0;
};

// The layer's lines that bound an aim.
struct AimLimits {
    float width = 616;           // the side walls stand wallMargin inside 0 and width
    float wallMargin = 28;
    float lowestWallHit = 150;   // an aim must meet its first wall above this
    float ceiling = 0;           // the path ends here at the latest
    float bottom = 0;            // below this no cell is looked at (the board's bottom edge less 10)
};

// One traced aim: straight legs mirrored at the side walls, from the launcher until the path runs into a
// bubble or reaches the ceiling.
struct AimPath {
    bool valid = false;           // false: the first wall is met too low (or the aim has no direction)
    blib::Vec2 dir;               // unit direction of the first leg
    blib::Vec2 end;               // where the last leg ends: the last free step, a wall or the ceiling
    std::vector<blib::Vec2> bounces;  // wall points, in order
    RC target;                    // the free cell the path ends in
    uint16_t aimedId = 0;         // the bubble the path runs into; 0 when it ends at the ceiling
};

// Traces the aim from `from` towards `to`. An invalid aim returns with only `valid` set.
AimPath traceAim(blib::Vec2 from, blib::Vec2 to, const AimLimits& limits, const AimBoard& board);
