/*
 * Checks which bubbles lose their hold and how they start to fall. Holding begins at the first
 * body row and at anchors and spreads from neighbour to neighbour whatever the colour; findFall
 * returns the bubbles it does not reach. The direction and speed tests draw from the shared random
 * generator, so they seed it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/Random.h"
#include "game/board/FallRules.h"
#include "tests/board/RuleBoard.h"

using ::testing::IsEmpty;

namespace {

class FallRulesTest : public RuleBoard {
protected:
    Cells falling(uint16_t firstBodyRow = 0) { return cells(FallRules::findFall(*stage, firstBodyRow)); }
};

TEST_F(FallRulesTest, AGridWithoutRowsDropsNothing) {
    EXPECT_THAT(FallRules::findFall(*stage, 0), IsEmpty());
}

// The strand runs (0, 0), (1, 0), (2, 1), (2, 2), (2, 3), (3, 3), (4, 3) through five values. The
// 2 at (0, 10) has no neighbours but sits in the top row, which holds it.
TEST_F(FallRulesTest, ExactlyTheCutOffBubblesFall) {
    // A winding strand hangs from (0, 0); the island on the right touches nothing that holds.
    board({
        "1 . . . . . . . . . 2",
        "1 . . . . . . . . .",
        ". 2 3 4 . . . . . . .",
        ". . . 5 . . . 3 3 .",
        ". . . 1 . . . 4 . . .",
    });
    EXPECT_EQ(falling(), (Cells{{3, 7}, {3, 8}, {4, 7}}));
}

// With row 1 as the first body row, (1, 1) holds (2, 1), and the anchor at (4, 5) holds (4, 6) and
// (5, 5) with no link to the top. Only (3, 8) has neither.
TEST_F(FallRulesTest, AnchorsAndTheFirstBodyRowHold) {
    board({
        "1 . . . 1",  // above the first body row: never falls, holds nothing
        ". 2",
        ". 2 . . . . . . . .",
        ". . . . . . . . 3",
        ". . . . . 4A 4",
        ". . . . . 4",
    });
    EXPECT_EQ(falling(1), (Cells{{3, 8}}));
    FallRules::findFall(*stage, 1);
    EXPECT_EQ(at(0, 4)->row, 0) << "the search leaves the model alone";
    EXPECT_EQ(stage->blibs.size(), 8u);
}

TEST_F(FallRulesTest, ConnectivityPassesThroughEveryKindOfBubble) {
    // (1, 0) is the only link between the top row and (2, 0).
    for (const char* link : {"1H", "1F", "10", "11", "15", "7", "."}) {
        SCOPED_TRACE(link);
        freshBoard();
        board({"1", link, "2"});
        // The empty cell is the control case: it shows that (2, 0) really depends on the link.
        if (std::string(link) == ".")
            EXPECT_EQ(falling(), (Cells{{2, 0}}));
        else
            EXPECT_THAT(falling(), IsEmpty());
    }
}

TEST(FallDirectionTest, ATopRowBubbleNeverStartsUpward) {
    blib::Random::seed(7);
    int upward = 0;
    for (int i = 0; i < 200; ++i) {
        const blib::Vec2 top = FallRules::fallDirection(2, 2);
        EXPECT_LE(top.y, 0.0f);
        EXPECT_NEAR(top.length(), 1.0f, 1e-5f);
        EXPECT_LE(FallRules::fallDirection(1, 2).y, 0.0f) << "rows above the first body row neither";
        upward += FallRules::fallDirection(3, 2).y > 0;
    }
    EXPECT_GT(upward, 50) << "lower rows start in any direction";
    // A given direction obeys the same rule: straight up in the top row is turned downward. In row
    // 5 the vector (3, 4) is only divided by its length of 5.
    EXPECT_LT(FallRules::fallDirection(2, 2, blib::Vec2(0, 30)).y, 0.0f);
    EXPECT_EQ(FallRules::fallDirection(5, 2, blib::Vec2(3, 4)), blib::Vec2(0.6f, 0.8f));
}

TEST(FallDirectionTest, DrawsAreRepeatableUnderOneSeedAndSpeedsStayBelowFiveHundred) {
    auto run = [] {
        blib::Random::seed(99);
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            const blib::Vec2 v = FallRules::fallDirection(4, 0);
            // A braced list is evaluated from left to right and the direction is drawn before it,
            // so the order of draws is fixed. The speed is every third value, from index 2.
            out.insert(out.end(), {v.x, v.y, FallRules::fallSpeed()});
        }
        return out;
    };
    const std::vector<float> a = run();
    EXPECT_EQ(a, run());
    float lo = 1e9f, hi = -1;
    for (size_t i = 2; i < a.size(); i += 3) {
        EXPECT_EQ(a[i], std::floor(a[i]));
        lo = std::min(lo, a[i]);
        hi = std::max(hi, a[i]);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 500.0f);
    EXPECT_GT(hi - lo, 100.0f);
}

}  // namespace
