/*
 * Checks the ripple that runs through the bubbles around a freshly docked one. gather walks
 * outward from the docked bubble and lists whom it reaches, swing gives each a direction and
 * strength, and sways tells who may move at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/board/RippleRules.h"
#include "tests/board/RuleBoard.h"

using ::testing::ElementsAre;

namespace {

class RippleRulesTest : public RuleBoard {
protected:
    // Keeps the order of the walk, which is part of what is tested. A null onScreen means that no
    // bubble is screened out.
    std::vector<std::pair<int, int>> gathered(BLIB* docked, RippleRules::OnScreen onScreen = nullptr) {
        std::vector<std::pair<int, int>> out;
        for (const BLIB* b : RippleRules::gather(*stage, 0, *docked, onScreen))
            out.push_back({b->row, b->col});
        return out;
    }
};

TEST_F(RippleRulesTest, TheRippleReachesThreeStepsClockwiseFromTheUpperRightPassingHiddenBubblesBy) {
    board({
        "1 2 3 4",
        "5 . 1H 2",
        ". 3 15",
    });
    BLIB* docked = put(1, 1, 2);
    // The hidden (1, 2) blocks the direct way, so (1, 3) is reached in three steps through (0, 2)
    // and (0, 3). It still precedes (0, 0), two steps away, because the walk follows (0, 2) onward
    // before it turns to (1, 0).
    EXPECT_THAT(gathered(docked), ElementsAre(std::pair{1, 1}, std::pair{0, 2}, std::pair{2, 2},
                                              std::pair{2, 1}, std::pair{1, 0}, std::pair{0, 1},
                                              std::pair{0, 3}, std::pair{1, 3}, std::pair{0, 0}));
    // Bubbles scrolled off the top neither move nor pass the ripple on.
    EXPECT_THAT(gathered(docked, [](const BLIB& b) { return b.row > 0; }),
                ElementsAre(std::pair{1, 1}, std::pair{2, 2}, std::pair{2, 1}, std::pair{1, 0}));
}

TEST_F(RippleRulesTest, TheSwingFadesWithDistanceAndTheDockedBubbleFollowsItsShot) {
    BLIB* docked = put(3, 3, 1);
    docked->shotDir = {0, 2};
    struct Case {
        uint16_t row, col;
        blib::Vec2 centre, swing;
    };
    // Direction comes from the centres, strength from the grid: a gap of 1, 2 or 3 gives 1, 0.5 or
    // 0.3. For (1, 0), two rows and three columns away, the row gap decides. The docked bubble
    // uses its normalised shotDir, as its centre gives no direction.
    for (const Case& c :
         {Case{3, 3, {100, 100}, {0, 1}}, Case{3, 4, {110, 100}, {1, 0}}, Case{5, 3, {100, 80}, {0, -0.5f}},
          Case{3, 0, {70, 100}, {-0.3f, 0}}, Case{1, 0, {100, 130}, {0, 0.5f}}}) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        BLIB* s = make(2);
        s->row = c.row;
        s->col = static_cast<uint8_t>(c.col);
        const blib::Vec2 v = RippleRules::swing(*s, *docked, c.centre, {100, 100});
        EXPECT_NEAR(v.x, c.swing.x, 1e-6f);
        EXPECT_NEAR(v.y, c.swing.y, 1e-6f);
    }
    // The second point lies three units against the swing, from x = 10 to 7.
    EXPECT_EQ(RippleRules::swayPath({10, 10}, {1, 0})[1], blib::Vec2(7, 10));
}

// Stillness is decided here and not in gather, which lists a wheel of value 15 like other bubbles.
TEST_F(RippleRulesTest, HiddenBubblesAndWheelsKeepStill) {
    board({"1 1H 15 16"});
    EXPECT_TRUE(RippleRules::sways(*at(0, 0)));
    EXPECT_FALSE(RippleRules::sways(*at(0, 1)));
    EXPECT_FALSE(RippleRules::sways(*at(0, 2)));
    EXPECT_FALSE(RippleRules::sways(*at(0, 3)));
}

}  // namespace
