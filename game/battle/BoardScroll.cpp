/*
 * Works out where the board's top edge should stand for its row count, how long the move takes and
 * which rows need physics bodies. scrollBoard picks the target and passes it to firstBodyRowAt;
 * bodyRowsChanging then compares an old and a new first row. Nothing is kept between calls.
 */
#include "game/battle/BoardScroll.h"

#include <algorithm>
#include <cmath>

#include "game/board/HexGrid.h"

namespace {
constexpr float kVisibleDepth = kCellPitch + 8 * kRowPitch;  // nine rows
constexpr float kScrollTimePerCell = 0.1f;                  // seconds per bubble diameter
}  // namespace

float boardHeight(uint16_t rows) { return rows == 0 ? kCellPitch : (rows - 1) * kRowPitch + kCellPitch; }

uint16_t firstBodyRowAt(float y, uint16_t rows, float layerTop) {
    const float top = std::min(y + 1, layerTop);
    const float v = (y - top - kCellPitch) / kRowPitch + 2;
    const int first = v > 0 ? static_cast<int>(v) : 0;
    // With no rows, rows - 1 is -1 as an int, and the max turns that into row 0.
    return static_cast<uint16_t>(std::min<int>(first, std::max<int>(rows - 1, 0)));
}

BoardScroll scrollBoard(uint16_t rows, float y0, float layerTop, bool descending) {
    BoardScroll s;
    s.y = y0;
    if (!descending) {
        const float h = boardHeight(rows);
        if (rows >= 10) {
            // Twelve rows put the top edge three row pitches above layerTop, which leaves the
            // lowest nine rows in view.
            s.y = layerTop + h - kVisibleDepth;
            s.moves = y0 != s.y;
        } else if (y0 > layerTop && y0 - layerTop + kVisibleDepth > h) {
            s.y = layerTop + h - std::min(h, kVisibleDepth);
            s.moves = true;
        } else if (y0 < layerTop) {
            s.y = layerTop;
            s.moves = true;
        }
    }
    if (s.moves) s.duration = std::fabs(y0 - s.y) * kScrollTimePerCell / kCellPitch;
    // Measured at the target, not at y0, so the row fits the board once the scroll has ended.
    s.firstBodyRow = firstBodyRowAt(s.y, rows, layerTop);
    return s;
}

BodyRows bodyRowsChanging(uint16_t before, uint16_t after) {
    BodyRows rows;
    if (before < after) {
        rows.from = before;
        // Going from 2 to 5 gives rows 2 to 4; after is at least 1 here, so the subtraction cannot
        // wrap.
        rows.to = static_cast<uint16_t>(after - 1);
    } else if (before > after) {
        rows.from = after;
        rows.to = before;
        rows.add = true;
    }
    return rows;
}
