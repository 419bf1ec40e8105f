/*
 * Works out what can become of each bubble by alternating two flood fills until a pass changes
 * nothing. The first spreads open space upward from an empty row below the board and clears the
 * breakable bubbles it meets; the second spreads support from row 0 and the anchors, and whatever
 * it misses drops. Both share the fate table, where a bubble leaves Stays at most once, so the
 * loop must end.
 */
#include "game/board/BoardReach.h"

#include <utility>

namespace {

using Cell = std::pair<size_t, size_t>;

// The six neighbours of a cell, as the falling rules walk them: a long row's cells sit half a cell left
// of the short rows' above and below.
template <typename Visit>
void forNeighbours(size_t r, size_t c, size_t rows, uint32_t type, Visit&& visit) {
    const bool longRow = rowCells(uint32_t(r), type) == kLongRowCells;
    // Signed, because column 0 of a long row gives left = -1, which the bounds test below rejects.
    // Column 0 of a short row gives 0 and 1.
    const long left = longRow ? long(c) - 1 : long(c);
    const long right = longRow ? long(c) : long(c) + 1;
    const long cells[6][2] = {{long(r), long(c) + 1}, {long(r), long(c) - 1}, {long(r) - 1, left},
                              {long(r) - 1, right},   {long(r) + 1, left},    {long(r) + 1, right}};
    for (const auto& [nr, nc] : cells) {
        if (nr < 0 || size_t(nr) >= rows || nc < 0 || uint32_t(nc) >= rowCells(uint32_t(nr), type)) continue;
        visit(size_t(nr), size_t(nc));
    }
}

}  // namespace

std::vector<std::vector<CellFate>> boardFates(const STAGE_PROTO& proto) {
    const uint32_t type = proto.firstRowType;
    // One empty row below the board: shots arrive from there.
    const size_t rows = proto.rows.size() + 1;
    std::vector<std::vector<const BLIB_PROTO*>> cell(rows);
    std::vector<std::vector<CellFate>> fate(rows);
    for (size_t r = 0; r < rows; ++r) {
        cell[r].assign(rowCells(uint32_t(r), type), nullptr);
        fate[r].assign(cell[r].size(), CellFate::Empty);
        if (r + 1 == rows) continue;
        for (const BLIB_PROTO& b : proto.rows[r])
            if (b.value != 0 && b.col < cell[r].size()) {
                // If two definitions name the same column, the later one wins.
                cell[r][b.col] = &b;
                fate[r][b.col] = CellFate::Stays;
            }
    }
    auto gone = [&](size_t r, size_t c) { return fate[r][c] != CellFate::Stays; };

    // A drop can open the way for more shots, so both fills start afresh each pass. Say an iron
    // hangs only from a colour bubble that a shot reaches: pass one clears the colour and drops
    // the iron, and pass two goes on through the iron's cell.
    for (bool changed = true; changed;) {
        changed = false;
        // Shots: every open cell connected to the bottom, breaking what they can reach on the way.
        std::vector<std::vector<char>> open(rows);
        for (size_t r = 0; r < rows; ++r) open[r].assign(cell[r].size(), 0);
        std::vector<Cell> pending;
        for (size_t c = 0; c < cell[rows - 1].size(); ++c) {
            open[rows - 1][c] = 1;
            pending.push_back({rows - 1, c});
        }
        while (!pending.empty()) {
            const auto [r, c] = pending.back();
            pending.pop_back();
            forNeighbours(r, c, rows, type, [&](size_t nr, size_t nc) {
                if (open[nr][nc]) return;
                if (!gone(nr, nc)) {
                    // Not marked open, so the fill stops here; cells behind it need another way
                    // round.
                    if (isUnbreakableValue(cell[nr][nc]->value)) return;
                    fate[nr][nc] = CellFate::Cleared;
                    changed = true;
                }
                open[nr][nc] = 1;
                pending.push_back({nr, nc});
            });
        }
        // Hold: what is left, linked to row 0 or to an anchor; the rest falls.
        std::vector<std::vector<char>> held(rows);
        for (size_t r = 0; r < rows; ++r) held[r].assign(cell[r].size(), 0);
        // Seeded after the clearing fill, so an anchor that was just cleared holds nothing.
        for (size_t r = 0; r + 1 < rows; ++r)
            for (size_t c = 0; c < cell[r].size(); ++c)
                if (!gone(r, c) && (r == 0 || cell[r][c]->buff == 6)) {
                    held[r][c] = 1;
                    pending.push_back({r, c});
                }
        while (!pending.empty()) {
            const auto [r, c] = pending.back();
            pending.pop_back();
            forNeighbours(r, c, rows, type, [&](size_t nr, size_t nc) {
                if (held[nr][nc] || gone(nr, nc)) return;
                held[nr][nc] = 1;
                pending.push_back({nr, nc});
            });
        }
        for (size_t r = 0; r + 1 < rows; ++r)
            for (size_t c = 0; c < cell[r].size(); ++c)
                if (!gone(r, c) && !held[r][c]) {
                    fate[r][c] = CellFate::Dropped;
                    changed = true;
                }
    }
    // Takes the added bottom row off again, leaving one row of fates per row of the stage.
    fate.pop_back();
    return fate;
}
