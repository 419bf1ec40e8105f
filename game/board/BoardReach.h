#pragma once
#include <cstdint>
#include <vector>

#include "game/board/StageProto.h"

// What the player can do to a board as written, at best: the bubbles a shot can get next to and clear,
// those that can only drop once what holds them is gone, and those that stay whatever is shot. Shots come
// from below through empty cells; a bubble holds while occupied cells link it to row 0 or to an anchor (as
// the falling rules have it). Wheels are taken as standing still, and a colour bubble a shot reaches as
// clearable, so the answer is an upper bound: what it calls "stays" can never leave the board.
enum class CellFate : uint8_t {
    Empty,
    Cleared,  // a shot can reach it and it breaks
    Dropped,  // out of reach or unbreakable, but it falls once what it hangs on is gone
    Stays,    // neither: held to the top by bubbles that never break, or walled in by them
};

// Rescue targets, stones, irons and wheels: no group, explosion or special clears them; they only fall.
constexpr bool isUnbreakableValue(uint32_t v) { return v == 7 || v == 10 || v == 11 || v == 15 || v == 16; }

// fates[r][c] for every cell of the stage's rows (row 0 the top row, rowCells(r) cells each).
std::vector<std::vector<CellFate>> boardFates(const STAGE_PROTO& proto);
