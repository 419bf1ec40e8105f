/*
 * Checks the geometry of the hexagonal board: row kinds, cell centres, docking bounds, bearings
 * and rings of neighbours. Long and short rows alternate, and the FirstRowType argument decides
 * which kind row 0 is. The position table is global and built once for the whole suite, so tests
 * share it, and growth caused by one is seen by those after it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "game/board/HexGrid.h"

using blib::Vec2;

// Stays outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup and
// prints failing cells as (4,5).
static std::ostream& operator<<(std::ostream& os, const RC& c) { return os << "(" << c.row << "," << c.col << ")"; }

namespace {
class HexGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { crePosTbl(); }
    // The width is exactly eleven cells of 56 units, one full long row.
    HexGridTest() : board(blib::Node::create()) { board->setContentSize({616, 840}); }
    blib::RefPtr<blib::Node> board;

    static std::vector<RC> ring(RC c, uint32_t first, uint32_t last, FirstRowType t, uint8_t r) {
        std::vector<RC> out;
        findCircleRc(c, first, last, t, r, out);
        return out;
    }
    static bool has(const std::vector<RC>& v, RC c) {
        for (const RC& x : v)
            if (x == c) return true;
        return false;
    }
};
}  // namespace

TEST_F(HexGridTest, RowKindsAndWidths) {
    struct Case {
        uint32_t row;
        FirstRowType type;
        bool isLong;
        unsigned maxCol;
    } cases[] = {
        {0, LONG_FIRST, true, 10}, {0, SHORT_FIRST, false, 9}, {1, LONG_FIRST, false, 9},
        {1, SHORT_FIRST, true, 10}, {100, LONG_FIRST, true, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLongLine(c.row, c.type), c.isLong) << c.row << "/" << c.type;
        EXPECT_EQ(isShortLine(c.row, c.type), !c.isLong) << c.row << "/" << c.type;
        EXPECT_EQ(getMaxCol(c.row, c.type), c.maxCol) << c.row << "/" << c.type;
    }
    // Any non-zero stagger counts as short-first for the row kind; the column count reads only bit 0.
    EXPECT_FALSE(isLongLine(0, static_cast<FirstRowType>(2)));
    EXPECT_EQ(getMaxCol(0, static_cast<FirstRowType>(2)), 10u);
}

// A centre lies at 56 * col + 28 from the left, with 28 more on a short row. Rows count downward
// from the top edge while y grows upward, so row 1 sits 28 + 48.49742 below the top; that pitch is
// 56 times the sine of 60 degrees.
TEST_F(HexGridTest, CellCentresInTheBoardNode) {
    const float h = board->getContentSize().height;
    struct Case {
        uint32_t row, col;
        FirstRowType type;
        float x, y;
    } cases[] = {
        {0, 0, LONG_FIRST, 28, h - 28},
        {1, 0, LONG_FIRST, 56, h - 76.49742f},
        {0, 10, LONG_FIRST, 588, h - 28},
        {0, 0, SHORT_FIRST, 56, h - 28},
        {0, 9, SHORT_FIRST, 560, h - 28},
    };
    for (const auto& c : cases) {
        Vec2 p = getLPosByRC(c.row, c.col, board.get(), c.type);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.row << "," << c.col;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.row << "," << c.col;
    }
    // Moving the node shifts only the global position: 12 + 28 gives 40.
    board->setPosition(12, 100);
    Vec2 g = getGPosByRC(0, 0, board.get(), LONG_FIRST);
    EXPECT_FLOAT_EQ(g.x, 40.0f);
    EXPECT_FLOAT_EQ(g.y, 100 + h - 28);
}

TEST_F(HexGridTest, TablesGrowOnDemand) {
    // Holds only while no earlier test in the suite has asked for the position of row 80 or
    // beyond.
    ASSERT_EQ(s_posTbl.size(), 80u);
    Vec2 p = getLPosByRC(100, 0, board.get(), LONG_FIRST);
    EXPECT_EQ(s_posTbl.size(), 101u);
    EXPECT_EQ(s_posTbl[100].size(), 11u);
    EXPECT_FLOAT_EQ(p.x, 28.0f);
    EXPECT_FLOAT_EQ(p.y, board->getContentSize().height - (100.0f * kRowPitch + 28.0f));
}

// The row limit 12 is exclusive, while the column limit 10 is inclusive. The column is signed so
// that a cell left of the board can be passed in and rejected.
TEST_F(HexGridTest, DockPositionBounds) {
    struct Case {
        uint16_t row;
        int16_t col;
        bool valid;
    } cases[] = {{3, -1, false}, {3, 0, true}, {3, 10, true}, {3, 11, false}, {12, 0, false}, {1, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isValidDockPos(c.row, c.col, 2, 10, 12), c.valid) << c.row << "," << c.col;
}

// Bearings start at straight up and grow clockwise, from 0 up to 360. The target comes first and
// the origin second. Two equal points have no bearing and give NaN, which fails every ordered
// comparison, so callers have to expect it.
TEST_F(HexGridTest, Bearings) {
    Vec2 o{100, 100};
    EXPECT_FLOAT_EQ(getDegree({100, 200}, o), 0.0f);
    EXPECT_FLOAT_EQ(getDegree({200, 100}, o), 90.0f);
    EXPECT_FLOAT_EQ(getDegree({100, 0}, o), 180.0f);
    EXPECT_FLOAT_EQ(getDegree({0, 100}, o), 270.0f);
    EXPECT_NEAR(getDegree({200, 200}, o), 45.0f, 1e-4);
    EXPECT_NEAR(getDegree({0, 200}, o), 315.0f, 1e-4);
    EXPECT_TRUE(std::isnan(getDegree(o, o)));
}

// A ring of radius 1 starts at the left neighbour and goes clockwise. Cells off the board are
// skipped without changing the order, so the corner keeps only right and lower right. On a long
// row the upper neighbours of column 5 are columns 4 and 5, on a short row 5 and 6.
TEST_F(HexGridTest, RingsStayOnTheBoard) {
    // The top-left corner of a long-first board has just two neighbours, right then below.
    EXPECT_EQ(ring({0, 0}, 0, 20, LONG_FIRST, 1), (std::vector<RC>{{0, 1}, {1, 0}}));
    // An interior cell has full rings, in the walking order (row 4 long, row 5 short).
    EXPECT_EQ(ring({4, 5}, 0, 20, LONG_FIRST, 1),
              (std::vector<RC>{{4, 4}, {3, 4}, {3, 5}, {4, 6}, {5, 5}, {5, 4}}));
    EXPECT_EQ(ring({5, 5}, 0, 20, LONG_FIRST, 1),
              (std::vector<RC>{{5, 4}, {4, 5}, {4, 6}, {5, 6}, {6, 6}, {6, 5}}));
    // A full ring of radius r has 6 * r cells.
    EXPECT_EQ(ring({5, 5}, 0, 20, LONG_FIRST, 2).size(), 12u);
    EXPECT_EQ(ring({5, 5}, 0, 20, LONG_FIRST, 3).size(), 18u);
    // Short row 5 of a long-first board: column 8's ring 2 reaches column 10 of the long rows around it.
    auto r2 = ring({5, 8}, 0, 20, LONG_FIRST, 2);
    EXPECT_TRUE(has(r2, {4, 10}));
    EXPECT_TRUE(has(r2, {6, 10}));
    // Column 10 does not exist on a short row.
    EXPECT_FALSE(has(ring({5, 7}, 0, 20, LONG_FIRST, 3), {5, 10}));
    // Rows outside first..last are left out, and no row goes below 0.
    for (const RC& c : ring({1, 5}, 1, 2, LONG_FIRST, 3)) {
        EXPECT_GE(c.row, 1);
        EXPECT_LE(c.row, 2);
    }
    // Only radii up to 3 are supported; a larger one gives an empty ring, not an error.
    EXPECT_TRUE(ring({5, 5}, 0, 20, LONG_FIRST, 4).empty());
}

TEST_F(HexGridTest, AroundRingsComeInOrder) {
    std::vector<RC> out{{99, 99}};  // appended to, never cleared
    findAroundCircleRc({5, 5}, 0, 20, SHORT_FIRST, 2, out);
    ASSERT_EQ(out.size(), 1u + 6 + 12);
    auto r1 = ring({5, 5}, 0, 20, SHORT_FIRST, 1);
    // The comparison starts at index 1 to skip the entry that was there before the call. The size
    // assertion above guarantees that six more follow.
    EXPECT_TRUE(std::equal(r1.begin(), r1.end(), out.begin() + 1));
    std::vector<RC> none;
    findAroundCircleRc({5, 5}, 0, 20, SHORT_FIRST, 0, none);
    EXPECT_TRUE(none.empty());
    std::vector<RC> five;
    findAroundCircleRc({5, 5}, 0, 20, SHORT_FIRST, 5, five);
    // Radius 5 adds nothing beyond the third ring.
    EXPECT_EQ(five.size(), 6u + 12 + 18);
}
