/*
 * Picks the bubbles that a docking disturbs, up to three steps out, and works out how far and
 * along which points each one swings. The search spreads through getAround, whose calls share one
 * list and one set of visited ids; swing then gives a bubble's direction and strength, which
 * swayPath turns into positions.
 */
#include "game/board/RippleRules.h"

#include <cstdlib>

#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"

std::vector<BLIB*> RippleRules::getAround(const Stage& stage, uint16_t firstBodyRow, const BLIB& b,
                                          const OnScreen& onScreen, std::vector<BLIB*>& all,
                                          std::set<uint32_t>& visited) {
    const auto type = static_cast<FirstRowType>(stage.proto.firstRowType);
    const int r = b.row;
    const int c = b.col;
    // Upper right, right, lower right, lower left, left, upper left.
    const int shift = isLongLine(static_cast<uint32_t>(r), type) ? 0 : 1;
    const int cells[6][2] = {{r - 1, c + shift},     {r, c + 1}, {r + 1, c + shift},
                             {r + 1, c - 1 + shift}, {r, c - 1}, {r - 1, c - 1 + shift}};
    std::vector<BLIB*> out;
    for (const auto& cell : cells) {
        if (cell[0] < 0) continue;
        const auto row = static_cast<uint16_t>(cell[0]);
        if (!isValidDockPos(row, static_cast<int16_t>(cell[1]), firstBodyRow,
                            static_cast<int8_t>(getMaxCol(row, type)),
                            static_cast<uint32_t>(stage.grid.size())))
            continue;
        if (static_cast<size_t>(cell[1]) >= stage.grid[row].size()) continue;
        BLIB* n = stage.grid[row][static_cast<size_t>(cell[1])];
        // The visited test comes last, so a rejected bubble is not marked. Rejected bubbles are
        // not returned either, so the ripple does not spread through them. An empty `onScreen`
        // accepts every bubble.
        if (!n || n->haveHideBuff() || (onScreen && !onScreen(*n)) || !visited.insert(n->id).second) continue;
        all.push_back(n);
        out.push_back(n);
    }
    return out;
}

std::vector<BLIB*> RippleRules::gather(const Stage& stage, uint16_t firstBodyRow, BLIB& docked,
                                       const OnScreen& onScreen) {
    std::vector<BLIB*> all{&docked};
    std::set<uint32_t> visited{docked.id};
    // Each loop walks the returned list, not `all`, which grows meanwhile. One neighbour's branch
    // is finished before the next begins, so `all` is not sorted by distance.
    for (BLIB* x : getAround(stage, firstBodyRow, docked, onScreen, all, visited))
        for (BLIB* y : getAround(stage, firstBodyRow, *x, onScreen, all, visited))
            getAround(stage, firstBodyRow, *y, onScreen, all, visited);
    return all;
}

blib::Vec2 RippleRules::swing(const BLIB& s, const BLIB& docked, blib::Vec2 centre, blib::Vec2 dockedPos) {
    blib::Vec2 v = centre - dockedPos;
    if (v == blib::Vec2()) v = docked.shotDir;
    v = v.normalized();
    const int dr = std::abs(int(s.row) - int(docked.row));
    const int dc = std::abs(int(s.col) - int(docked.col));
    // Distance is judged from row and column differences: two columns along the same row gives
    // 0.5.
    if (dr == 2 || dc == 2) return v * 0.5f;
    if (dr == 3 || dc == 3) return v * 0.3f;
    return v;
}

bool RippleRules::sways(const BLIB& s) {
    // Wheels pass getAround and carry the ripple onward, so they have to be held still here.
    return !s.haveHideBuff() && !isWheelValue(s.value);
}

std::array<blib::Vec2, 4> RippleRules::swayPath(blib::Vec2 centre, blib::Vec2 swing) {
    // The sides alternate while the reach shrinks: a swing of length 0.5 gives offsets of 2, -1.5,
    // 1 and -0.5.
    return {centre + swing * 4, centre - swing * 3, centre + swing * 2, centre - swing};
}
