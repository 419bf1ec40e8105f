#pragma once
#include <cstdint>

// The board's scroll and its body window as pure rules. A board taller than nine rows scrolls so that its
// bottom stays in view, a short one comes back down to the layer's top; only the rows from the first body
// row on carry physics bodies, the rows above lie under the top bar where no shot reaches them.

// The field node's height for `rows` rows: one diameter and a row pitch for each further row.
float boardHeight(uint16_t rows);

// The first row that carries bodies with the board's top edge at `y` in a layer whose top is `layerTop`.
// The top edge follows the board to y + 1, never above the layer's top; the row is at most the last.
uint16_t firstBodyRowAt(float y, uint16_t rows, float layerTop);

// Where the board goes after a change.
struct BoardScroll {
    float y = 0;               // the field node's y (the board's top edge) in the layer
    bool moves = false;        // the board scrolls there from where it stands
    float duration = 0;        // seconds of the scroll, 0.1 s a diameter
    uint16_t firstBodyRow = 0;
};

// The scroll of a board of `rows` rows whose top edge stands at `y`. A descending board that has begun to
// sink (`descending`) is moved by its descent alone and keeps its place.
BoardScroll scrollBoard(uint16_t rows, float y, float layerTop, bool descending);

// The rows whose bodies change as the first body row moves from `before` to `after`: rows `from` to `to`
// (both included, clipped to the board by the caller) gain their bodies (`add`) or lose them. Empty
// (from > to) when the row stays.
struct BodyRows {
    uint16_t from = 1, to = 0;
    bool add = false;
    bool empty() const { return from > to; }
};
BodyRows bodyRowsChanging(uint16_t before, uint16_t after);
