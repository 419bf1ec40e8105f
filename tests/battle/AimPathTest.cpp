#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/battle/AimPath.h"

using blib::Vec2;

namespace {
constexpr Vec2 kFrom{320, 96};

// A board drawn as text ("o" a bubble, "." a free cell; row 0 long) whose top edge lies at `top` in the
// layer; bubbles are numbered from 1 in reading order.
class TextBoard final : public AimBoard {
public:
    TextBoard(std::vector<std::string> rows, float top) : m_rows(std::move(rows)), m_top(top) {}
    uint16_t rows() const override { return static_cast<uint16_t>(m_rows.size()); }
    RC cellUnder(Vec2 p) const override {
        const float v = (m_top - p.y) / kRowPitch;
        const int r = std::max(0, std::min(static_cast<int>(v), static_cast<int>(m_rows.size())));
        const bool shortRow = isShortLine(static_cast<uint32_t>(r), LONG_FIRST);
        const int c = static_cast<int>((p.x - (shortRow ? kCellRadius : 0)) / kCellPitch);
        return {static_cast<uint16_t>(r), static_cast<uint16_t>(std::max(0, std::min(c, shortRow ? 9 : 10)))};
    }
    float centreDistance(RC cell, Vec2 p) const override { return centre(cell).distance(p); }
    bool occupied(RC cell) const override { return m_rows[cell.row][cell.col] == 'o'; }
    uint16_t idAt(RC cell) const override {
        uint16_t id = 0;
        for (uint16_t r = 0; r <= cell.row; ++r)
            for (uint16_t c = 0; c < m_rows[r].size() && (r < cell.row || c <= cell.col); ++c) id += m_rows[r][c] == 'o';
        return id;
    }
    Vec2 centre(RC cell) const {
        const float shift = isShortLine(cell.row, LONG_FIRST) ? kCellRadius : 0;
        return {kCellRadius + kCellPitch * cell.col + shift, m_top - kCellRadius - kRowPitch * cell.row};
    }

private:
    std::vector<std::string> m_rows;
    float m_top;
};

AimLimits limits(float ceiling) {
    AimLimits l;
    l.ceiling = ceiling;
    l.bottom = 300;
    return l;
}

const std::vector<std::string> kTwoRows = {"ooooooooooo", "oooo.ooooo"};
}  // namespace

TEST(AimPathTest, AnAimMustMeetItsFirstWallAbove150) {
    const TextBoard board(kTwoRows, 800);
    const struct {
        Vec2 to;
        bool valid;
    } cases[] = {
        {kFrom + Vec2(0, 300), true},     // straight up: no wall at all
        {{588, 150.01f}, true},           // just above the line on the right wall
        {{588, 150}, false},              // on it
        {{28, 140}, false},               // below it on the left wall
        {kFrom + Vec2(-300, -5), false},  // downwards
        {kFrom, false},                   // no direction
    };
    for (const auto& c : cases) {
        const AimPath path = traceAim(kFrom, c.to, limits(772), board);
        EXPECT_EQ(path.valid, c.valid) << c.to.x << ", " << c.to.y;
    }
}

TEST(AimPathTest, StraightUpStopsUnderTheFirstBubbleOfItsColumn) {
    // Column 5 of the short row 1 is a gap: the path passes through it into (0, 5) and ends in the gap.
    const TextBoard board({"ooooooooooo", "ooooo.oooo"}, 800);
    const AimPath path = traceAim(kFrom, kFrom + Vec2(0, 300), limits(772), board);
    ASSERT_TRUE(path.valid);
    EXPECT_TRUE(path.bounces.empty());
    EXPECT_EQ(path.aimedId, board.idAt({0, 5}));
    EXPECT_EQ(path.target, (RC{1, 5}));
    EXPECT_FLOAT_EQ(path.end.x, 320);
    EXPECT_LT(path.end.distance(board.centre({1, 5})), 31);
}

TEST(AimPathTest, OnAnEmptyColumnThePathEndsAtTheCeilingInRowZero) {
    const TextBoard board({"ooooo.ooooo"}, 800);
    const AimPath path = traceAim(kFrom, kFrom + Vec2(0, 10), limits(772), board);
    ASSERT_TRUE(path.valid);
    EXPECT_EQ(path.aimedId, 0);
    EXPECT_EQ(path.target, (RC{0, 5}));
    EXPECT_FLOAT_EQ(path.end.y, 772);
}

TEST(AimPathTest, AShallowAimBouncesFromWallToWallUpwards) {
    const TextBoard board(kTwoRows, 1000);
    const AimPath path = traceAim(kFrom, {600, 200}, limits(972), board);
    ASSERT_TRUE(path.valid);
    ASSERT_GE(path.bounces.size(), 3u);
    for (size_t i = 0; i < path.bounces.size(); ++i) {
        EXPECT_FLOAT_EQ(path.bounces[i].x, i % 2 == 0 ? 588 : 28) << i;
        if (i > 0) {
            EXPECT_GT(path.bounces[i].y, path.bounces[i - 1].y) << i;
        }
    }
    // The last leg runs into a bubble and ends in a free cell.
    EXPECT_NE(path.aimedId, 0);
    EXPECT_FALSE(path.target.row < board.rows() && board.occupied(path.target));
    EXPECT_FALSE(path.bounces.back() == path.end);
}

TEST(AimPathTest, AStepLandingExactlyOnTheLeftMarginIsTheLeftWall) {
    // The steps of this aim land on x = 28 exactly; the left wall takes it, not the right one.
    const TextBoard board(kTwoRows, 800);
    const AimPath path = traceAim(kFrom, {19.9999695f, 615.615234f}, limits(772), board);
    ASSERT_TRUE(path.valid);
    ASSERT_FALSE(path.bounces.empty());
    EXPECT_EQ(path.bounces[0].x, 28);
    EXPECT_LE(path.bounces.size(), 16u);
}
