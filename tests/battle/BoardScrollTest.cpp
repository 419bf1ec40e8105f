/*
 * Checks the arithmetic that scrolls a board by its row count and decides which rows carry bodies,
 * without opening a level. scrollBoard yields the new height, the time to get there and the first
 * body row, which firstBodyRowAt also gives for a bare height. bodyRowsChanging then turns an old
 * and a new first body row into the range of rows whose bodies come or go.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/BoardScroll.h"
#include "game/board/HexGrid.h"

namespace {
constexpr float kTop = 840;
// Where a board of `rows` rows rests once it has scrolled: its last nine rows in view.
float resting(uint16_t rows) { return kTop + boardHeight(rows) - boardHeight(9); }
}  // namespace

TEST(BoardScrollTest, TallBoardsKeepTheirBottomInViewShortOnesTheirTopAtTheLayerTop) {
    const struct {
        const char* what;
        uint16_t rows;
        float y, to;
        // A descending board is never moved, so its `to` equals its `y`, yet its first body row
        // still follows from that height.
        bool descending, moves;
        // Each row adds one row pitch, so twelve rows rest three pitches above kTop: rows 0 to 2
        // are past the top and row 3 is first.
        uint16_t firstBodyRow;
    } cases[] = {
        {"five rows at the top stay", 5, kTop, kTop, false, false, 0},
        {"nine rows fill the view exactly", 9, kTop, kTop, false, false, 0},
        {"a tenth row scrolls the board up a row", 10, kTop, kTop + kRowPitch, false, true, 1},
        {"twelve rows already in place", 12, resting(12), resting(12), false, false, 3},
        {"a thirteenth row", 13, resting(12), resting(13), false, true, 4},
        {"a board that shrank to eight rows comes back down", 8, kTop + 2 * kRowPitch, kTop, false, true, 0},
        {"a board below the top comes back up", 5, 800, kTop, false, true, 0},
        {"a sinking board stays where its descent put it", 12, 700, 700, true, false, 0},
        {"a sinking board above the top keeps its window", 12, 1000, 1000, true, false, 4},
    };
    for (const auto& c : cases) {
        const BoardScroll s = scrollBoard(c.rows, c.y, kTop, c.descending);
        EXPECT_NEAR(s.y, c.to, 1e-3) << c.what;
        EXPECT_EQ(s.moves, c.moves) << c.what;
        // The way is negative when a shrunken board comes down, hence the absolute value.
        EXPECT_EQ(s.firstBodyRow, c.firstBodyRow) << c.what;
        // 0.1 s a bubble diameter of the way.
        EXPECT_NEAR(s.duration, c.moves ? std::fabs(c.to - c.y) / kCellPitch * 0.1f : 0.0f, 1e-5) << c.what;
    }
}

TEST(BoardScrollTest, TheFirstBodyRowIsNeverPastTheLastRow) {
    // At 5000 far more than two rows would be past the top, so the result stops at the last row,
    // 1.
    EXPECT_EQ(firstBodyRowAt(5000, 2, kTop), 1);
    EXPECT_EQ(firstBodyRowAt(5000, 0, kTop), 0);
    EXPECT_EQ(firstBodyRowAt(kTop + 3 * kRowPitch, 40, kTop), 3);
    // An empty board still counts as one cell high.
    EXPECT_EQ(boardHeight(0), kCellPitch);
    EXPECT_NEAR(boardHeight(9), kCellPitch + 8 * kRowPitch, 1e-3);
}

TEST(BoardScrollTest, TheRowsBetweenTheOldAndNewFirstBodyRowChangeTheirBodies) {
    const struct {
        uint16_t before, after;
        bool empty;
        // Both ends are inclusive. Going from 3 to 5 stops before the new first row, while 5 to 2
        // includes the old one.
        uint16_t from, to;
        bool add;
    } cases[] = {
        {3, 3, true, 0, 0, false},
        {3, 5, false, 3, 4, false},  // the window went down: rows 3 and 4 go under the top bar
        {5, 2, false, 2, 5, true},   // it came back up: rows 2 to 5 get their bodies again
        {0, 1, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        const BodyRows rows = bodyRowsChanging(c.before, c.after);
        EXPECT_EQ(rows.empty(), c.empty);
        // An empty range has no ends to compare; the zeros in its table entry are only filler.
        if (c.empty) continue;
        EXPECT_EQ(rows.from, c.from);
        EXPECT_EQ(rows.to, c.to);
        EXPECT_EQ(rows.add, c.add);
    }
}
