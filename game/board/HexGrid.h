#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Types.h"

namespace blib {
class Node;
}

// The geometry of the hexagonally packed board: long rows of 11 cells alternate with short rows of 10
// that sit half a cell to the right. Row 0 is the top row; rows count downward.

// A cell: row from the top, column from the left.
struct RC {
    uint16_t row = 0;
    uint16_t col = 0;
    bool operator==(const RC&) const = default;
};

// The stagger of a whole stage. Any non-zero value behaves as SHORT_FIRST.
enum FirstRowType : uint32_t {
    LONG_FIRST = 0,   // row 0 long; long rows are the even rows
    SHORT_FIRST = 1,  // row 0 short; long rows are the odd rows
};

constexpr float kCellPitch = 56.0f;       // distance of neighbours in a row; the bubble diameter
constexpr float kCellRadius = 28.0f;      // margin from the board's left and top edges to the first centre
// 56·√3/2 to five places, between the centres of adjacent rows. The level's fixed lines are worked out from
// the double; the board's own arithmetic uses the float.
constexpr double kRowPitchPrecise = 48.49742;
constexpr float kRowPitch = static_cast<float>(kRowPitchPrecise);
// 1 / kRowPitch to eight places, as the dock's row search has always multiplied by it.
constexpr double kInvRowPitch = 0.020619653;

bool isLongLine(uint32_t row, FirstRowType type);
bool isShortLine(uint32_t row, FirstRowType type);
// Largest column index of the row: 10 on a long row, 9 on a short one.
unsigned getMaxCol(uint32_t row, FirstRowType type);
// first row ≤ row < row limit and 0 ≤ col ≤ largest column.
bool isValidDockPos(uint16_t row, int16_t col, uint32_t firstRow, int8_t maxCol, uint32_t rowLimit);
// Compass bearing of `a` seen from `b`, clockwise from straight up, in degrees in [0, 360).
float getDegree(const blib::Vec2& a, const blib::Vec2& b);

// Builds the two position tables (80 rows each); the launch runs it once before any board exists.
void crePosTbl();
// Centre of a cell in the board node's own coordinates (origin bottom-left of its content).
blib::Vec2 getLPosByRC(uint32_t row, uint32_t col, const blib::Node* board, FirstRowType type);
// The same centre in world coordinates.
blib::Vec2 getGPosByRC(uint32_t row, uint32_t col, const blib::Node* board, FirstRowType type);

// Appends every on-board cell exactly `radius` (1 to 3) steps from `centre`, clockwise on screen starting
// `radius` columns to its left; the rows from firstRow to lastRow (both included) are the board.
void findCircleRc(const RC& centre, uint32_t firstRow, uint32_t lastRow, FirstRowType type, uint8_t radius,
                  std::vector<RC>& out);
// Rings 1 to `count`, one after the other.
void findAroundCircleRc(const RC& centre, uint32_t firstRow, uint32_t lastRow, FirstRowType type, uint8_t count,
                        std::vector<RC>& out);

// The position tables: s_posTbl for LONG_FIRST stages, s_posTbl2 for SHORT_FIRST. Row r holds one point
// per cell, y measured downward from the board's top edge (negative). They only ever grow.
extern std::vector<std::vector<blib::Vec2>> s_posTbl;
extern std::vector<std::vector<blib::Vec2>> s_posTbl2;
