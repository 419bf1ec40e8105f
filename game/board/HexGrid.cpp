/*
 * Computes where the cells of the staggered board lie and lists the cells in rings around a given
 * one. Two tables, one for each stagger, hold centres measured from the board's top edge;
 * crePosTbl fills them and rowLength appends rows on demand. Position queries add the board's
 * height, and the ring search takes row lengths from the same tables, so it can grow them too.
 */
#include "game/board/HexGrid.h"

#include <cmath>

#include "engine/core/Node.h"

std::vector<std::vector<blib::Vec2>> s_posTbl;
std::vector<std::vector<blib::Vec2>> s_posTbl2;

namespace {
constexpr uint32_t kBuiltRows = 80;

struct Offset {
    int8_t dr, dc;
};

// Ring candidates as (row, column) offsets, clockwise on screen from the cell `radius` columns left.
constexpr Offset kLongRing1[] = {{0, -1}, {-1, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, -1}};
// Offsets into rows an odd distance away are one column higher than those from a long row, because
// of the half-cell shift; even distances share theirs. With LONG_FIRST, cell (2,5) has (1,4) and
// (1,5) above it, while (3,5) has (2,5) and (2,6).
constexpr Offset kShortRing1[] = {{0, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}};
constexpr Offset kLongRing2[] = {{0, -2}, {-1, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-1, 1},
                                 {0, 2},  {1, 1},   {2, 1},   {2, 0},  {2, -1}, {1, -2}};
constexpr Offset kShortRing2[] = {{0, -2}, {-1, -1}, {-2, -1}, {-2, 0}, {-2, 1}, {-1, 2},
                                  {0, 2},  {1, 2},   {2, 1},   {2, 0},  {2, -1}, {1, -1}};
constexpr Offset kLongRing3[] = {{0, -3}, {-1, -3}, {-2, -2}, {-3, -2}, {-3, -1}, {-3, 0},
                                 {-3, 1}, {-2, 2},  {-1, 2},  {0, 3},   {1, 2},   {2, 2},
                                 {3, 1},  {3, 0},   {3, -1},  {3, -2},  {2, -2},  {1, -3}};
constexpr Offset kShortRing3[] = {{0, -3}, {-1, -2}, {-2, -2}, {-3, -1}, {-3, 0}, {-3, 1},
                                  {-3, 2}, {-2, 2},  {-1, 3},  {0, 3},   {1, 3},  {2, 2},
                                  {3, 2},  {3, 1},   {3, 0},   {3, -1},  {2, -2}, {1, -2}};

// getMaxCol uses the lowest bit of the type while isLongLine tests it for zero; folding other
// values into SHORT_FIRST keeps a table row's length and shift in agreement.
FirstRowType tableType(FirstRowType type) { return type == LONG_FIRST ? LONG_FIRST : SHORT_FIRST; }

std::vector<std::vector<blib::Vec2>>& tableFor(FirstRowType type) {
    return type == LONG_FIRST ? s_posTbl : s_posTbl2;
}

void appendRow(std::vector<std::vector<blib::Vec2>>& table, FirstRowType type) {
    const uint32_t r = static_cast<uint32_t>(table.size());
    const float shift = isShortLine(r, type) ? kCellRadius : 0.0f;
    // Single precision in this order, as the tables have always been computed.
    const float y = -(static_cast<float>(r) * kRowPitch + kCellRadius);
    std::vector<blib::Vec2> row;
    const unsigned cells = getMaxCol(r, type) + 1;
    row.reserve(cells);
    for (unsigned c = 0; c < cells; ++c) row.emplace_back(kCellRadius + kCellPitch * static_cast<float>(c) + shift, y);
    table.push_back(std::move(row));
}

// Row length of the given table row, growing the table when needed.
size_t rowLength(uint32_t row, FirstRowType type) {
    auto& table = tableFor(type);
    while (table.size() <= row) appendRow(table, tableType(type));
    return table[row].size();
}
}  // namespace

bool isLongLine(uint32_t row, FirstRowType type) {
    return type == LONG_FIRST ? (row % 2 == 0) : (row % 2 == 1);
}

bool isShortLine(uint32_t row, FirstRowType type) { return !isLongLine(row, type); }

unsigned getMaxCol(uint32_t row, FirstRowType type) { return 10 - ((row + static_cast<uint32_t>(type)) & 1u); }

bool isValidDockPos(uint16_t row, int16_t col, uint32_t firstRow, int8_t maxCol, uint32_t rowLimit) {
    return firstRow <= row && row < rowLimit && col >= 0 && col <= maxCol;
}

float getDegree(const blib::Vec2& a, const blib::Vec2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // Dividing by |dx| folds left and right together, and the sign of dx then picks the side: dx =
    // -1, dy = 1 gives t = 45 and a bearing of 315. With dx = 0 the quotient is infinite and t is
    // about 90 or -90; the points must differ.
    const float t = std::atan(dy / std::fabs(dx)) * 57.29578f;
    return dx < 0 ? t + 270.0f : 90.0f - t;
}

void crePosTbl() {
    s_posTbl.clear();
    s_posTbl2.clear();
    for (uint32_t r = 0; r < kBuiltRows; ++r) {
        appendRow(s_posTbl, LONG_FIRST);
        appendRow(s_posTbl2, SHORT_FIRST);
    }
}

blib::Vec2 getLPosByRC(uint32_t row, uint32_t col, const blib::Node* board, FirstRowType type) {
    const float height = board->getContentSize().height;
    // Called only to grow the table, as the row is indexed directly below. The column is not
    // checked, so the caller must keep it within the row.
    rowLength(row, type);
    const blib::Vec2 p = tableFor(type)[row][col];
    return {p.x, p.y + height};
}

blib::Vec2 getGPosByRC(uint32_t row, uint32_t col, const blib::Node* board, FirstRowType type) {
    return board->convertToWorldSpace(getLPosByRC(row, col, board, type));
}

void findCircleRc(const RC& centre, uint32_t firstRow, uint32_t lastRow, FirstRowType type, uint8_t radius,
                  std::vector<RC>& out) {
    const bool isLong = isLongLine(centre.row, type);
    const Offset* ring = nullptr;
    size_t n = 0;
    switch (radius) {
        case 1: ring = isLong ? kLongRing1 : kShortRing1; n = 6; break;
        case 2: ring = isLong ? kLongRing2 : kShortRing2; n = 12; break;
        case 3: ring = isLong ? kLongRing3 : kShortRing3; n = 18; break;
        default: return;
    }
    for (size_t i = 0; i < n; ++i) {
        // Signed sums let a step above row 0 or left of column 0 come out negative and be dropped
        // instead of wrapping.
        const int64_t r = static_cast<int64_t>(centre.row) + ring[i].dr;
        const int64_t c = static_cast<int64_t>(centre.col) + ring[i].dc;
        if (r < 0 || c < 0) continue;
        if (r < firstRow || r > lastRow) continue;
        // Comes after the row limits, so the table never grows past lastRow here. With LONG_FIRST,
        // cell (0,10) loses both (0,11) and (1,10), since row 1 has ten cells.
        if (static_cast<size_t>(c) >= rowLength(static_cast<uint32_t>(r), type)) continue;
        out.push_back({static_cast<uint16_t>(r), static_cast<uint16_t>(c)});
    }
}

void findAroundCircleRc(const RC& centre, uint32_t firstRow, uint32_t lastRow, FirstRowType type, uint8_t count,
                        std::vector<RC>& out) {
    // The counter is wider than `count`: an 8-bit one would wrap after 255 and never end. Radii
    // above 3 append nothing.
    for (unsigned radius = 1; radius <= count; ++radius)
        findCircleRc(centre, firstRow, lastRow, type, static_cast<uint8_t>(radius), out);
}
