/*
 * Checks which bubbles a shot clears, which only lose a buff, which sounds play and where the
 * combo goes. Each test draws a board as text, one string per row with a value and an optional
 * buff letter per cell, docks a shot with put, and compares the ClearResult that clear returns.
 * The level fields combo, penetrations, next and firstBodyRow are inputs, so they are set before
 * the call. The last tests check the delay and score of single bursts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/board/BurstRules.h"
#include "tests/board/RuleBoard.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Boards are LONG_FIRST: row 0 has 11 cells, row 1 is short and sits half a cell right, so the short
// cell (1, c) touches (0, c) and (0, c + 1) above it.
class ClearRulesTest : public RuleBoard {};

// The shot touches (0, 0) and (0, 1), but only the first is a 2, so the group has two bubbles, one
// short of clearing. The pair of 3s does not count, as the shot is not part of it.
TEST_F(ClearRulesTest, APairStaysAndBreaksTheCombo) {
    board({"2 3 3"});
    BLIB* shot = put(1, 0, 2);
    level.combo = 3;
    ClearResult r = clear(shot);
    EXPECT_TRUE(r.searched);
    EXPECT_THAT(r.cleared, IsEmpty());
    EXPECT_FALSE(r.bigGroup);
    EXPECT_EQ(r.combo, 0);
    EXPECT_THAT(sounds(r), ElementsAre("s_hit_0.mp3"));
}

// The cases straddle the change of burst sound: three and five cleared bubbles play s_blow_3.mp3,
// six play s_blow_n.mp3. Each count includes the shot.
TEST_F(ClearRulesTest, GroupsOfThreeOrMoreClearAndRaiseTheCombo) {
    struct Case {
        const char* row0;
        size_t cleared;
        const char* sound;
    };
    for (const Case& c : {Case{"2 2 3", 3, "s_blow_3.mp3"}, Case{"2 2 2 2 3", 5, "s_blow_3.mp3"},
                          Case{"2 2 2 2 2", 6, "s_blow_n.mp3"}}) {
        SCOPED_TRACE(c.row0);
        freshBoard();
        board({c.row0, ". . . . . . . 2 2"});  // a second group elsewhere stays
        BLIB* shot = put(1, 0, 2);
        level.combo = 4;
        ClearResult r = clear(shot);
        ASSERT_EQ(r.cleared.size(), c.cleared);
        // The result is ordered by id, not by distance from the shot. The shot was made last and
        // so has the highest id, which is why it comes at the back.
        EXPECT_TRUE(std::is_sorted(r.cleared.begin(), r.cleared.end(),
                                   [](const BLIB* a, const BLIB* b) { return a->id < b->id; }));
        EXPECT_EQ(r.cleared.back(), shot);
        for (const BLIB* b : r.cleared) EXPECT_EQ(b->row, b == shot ? 1 : 0);
        EXPECT_TRUE(r.bigGroup);
        EXPECT_EQ(r.combo, 5);
        EXPECT_THAT(sounds(r), ElementsAre(c.sound));
    }
}

TEST_F(ClearRulesTest, TheComboStopsAtTenWhereABurstScoresAHundred) {
    board({"2 2 3"});
    level.combo = 10;
    ClearResult r = clear(put(1, 0, 2));
    ASSERT_EQ(r.cleared.size(), 3u);
    EXPECT_EQ(r.combo, 10);
    EXPECT_EQ(BurstRules::score(r.combo, false), 100u);
    // Shows that ten can be reached from nine; the check above only shows that it is not passed.
    EXPECT_EQ(ClearRules::nextCombo(9, false, 0, 3, 0), 10);
}

// The size test looks at the whole group of three, while only two bubbles end up in cleared.
// Testing the cleared list instead would leave this group standing.
TEST_F(ClearRulesTest, AReflectBubbleCountsTowardsItsGroupButSurvivesWithoutItsBuff) {
    board({"2 2R 3"});
    BLIB* shot = put(1, 0, 2);
    ClearResult r = clear(shot);
    EXPECT_EQ(cells(r.cleared), (Cells{{0, 0}, {1, 0}}));
    EXPECT_THAT(r.buffBlibs, ElementsAre(at(0, 1)));
    EXPECT_TRUE(r.bigGroup);
    EXPECT_EQ(r.combo, 1) << "two cleared are more than the shot alone";
    EXPECT_THAT(sounds(r), ElementsAre("s_buf_clear.mp3")) << "two bubbles are too few for a burst sound";
}

// Unbroken, the row gives four 1s plus the shot. With the second one frozen or hidden, the shot
// joins (0, 0) alone, and the 1s at columns 2 and 3 are cut off, so nothing clears.
TEST_F(ClearRulesTest, AFrozenOrHiddenBubbleSplitsAGroup) {
    for (const char* middle : {"1", "1F", "1H"}) {
        SCOPED_TRACE(middle);
        freshBoard();
        board({std::string("1 ") + middle + " 1 1"});
        ClearResult r = clear(put(1, 0, 1));
        if (std::string(middle) == "1") {
            EXPECT_EQ(r.cleared.size(), 5u);
        } else {
            EXPECT_THAT(r.cleared, IsEmpty());
            EXPECT_THAT(sounds(r), ElementsAre("s_hit_0.mp3"));
        }
    }
}

// The frozen bubble at (0, 2) has the group's own value and touches (0, 1), yet it only loses its
// buff and is reported in buffBlibs, not in cleared.
TEST_F(ClearRulesTest, AClearThawsTheFrozenBubblesBesideIt) {
    board({"1 1 1F . 3F"});
    ClearResult r = clear(put(1, 0, 1));
    EXPECT_EQ(cells(r.cleared), (Cells{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_THAT(r.buffBlibs, ElementsAre(at(0, 2))) << "(0, 4) touches nothing that clears";
    EXPECT_THAT(sounds(r), ElementsAre("s_blow_3.mp3", "s_buf_clear.mp3"));
}

// The search keeps its working lists and its table of neighbours between calls: nothing of one search may
// reach the next, and the table follows the rows in play.
TEST_F(ClearRulesTest, RepeatedSearchesAgreeAndFollowTheRowsInPlay) {
    board({"1 1 1F . 3F"});
    BLIB* shot = put(1, 0, 1);
    const ClearResult first = clear(shot);
    // The same shot can be searched again because the first search only reported the group and
    // left its bubbles on the stage.
    const ClearResult again = clear(shot);
    EXPECT_EQ(again.cleared, first.cleared);
    EXPECT_EQ(again.buffBlibs, first.buffBlibs);
    EXPECT_EQ(sounds(again), sounds(first));

    stage->addRow(2);
    put(2, 0, 1);
    EXPECT_EQ(cells(clear(shot).cleared), (Cells{{0, 0}, {0, 1}, {1, 0}, {2, 0}})) << "a row added below joins";

    // With row 0 out of play, only (1, 0) and (2, 0) remain, and the frozen bubble at (0, 2) no
    // longer has a clearing neighbour either.
    level.firstBodyRow = 1;
    const ClearResult lowered = clear(shot);
    EXPECT_THAT(lowered.cleared, IsEmpty()) << "row 0 is under the top bar: a pair is left";
    EXPECT_THAT(lowered.buffBlibs, IsEmpty());
}

TEST_F(ClearRulesTest, AChainedBubbleTakesItsWholeRowWithIt) {
    board({
        "2 2C 3 8 10 1",
        ". . . . . . 4",
    });
    ClearResult r = clear(put(1, 0, 2));
    // The lead in the row goes without exploding: (1, 6) stays.
    EXPECT_EQ(cells(r.cleared), (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}}));
    EXPECT_THAT(sounds(r), ElementsAre("s_blow_n.mp3"));
}

// The two boards differ in whether the uncovered bubble matches the shot, as uncovering does not
// depend on colour. Even the matching 2 makes only a pair, so nothing clears.
TEST_F(ClearRulesTest, AShotUncoversTheInvisibleBubblesItLandsBeside) {
    for (const char* row0 : {"2I 3", "3I 4"}) {
        SCOPED_TRACE(row0);
        freshBoard();
        board({row0, ". . . 3I"});
        ClearResult r = clear(put(1, 0, 2));
        EXPECT_THAT(r.cleared, IsEmpty());
        EXPECT_THAT(r.buffBlibs, ElementsAre(at(0, 0))) << "only those beside the shot";
        EXPECT_THAT(sounds(r), ElementsAre("s_hit_0.mp3"));
    }
}

// Value 9 is glass and goes together with the shot; value 11 is iron and stays while the shot
// goes. The combo starts at 4 so that the reset to 0 can be seen.
TEST_F(ClearRulesTest, GlassBreaksWithTheShotAndIronDestroysTheShot) {
    struct Case {
        const char* row0;
        Cells cleared;
        const char* sound;
    };
    for (const Case& c :
         {Case{"9 3", {{0, 0}, {1, 0}}, "s_glass.mp3"}, Case{"11 3", {{1, 0}}, "s_iron.mp3"}}) {
        SCOPED_TRACE(c.row0);
        freshBoard();
        board({c.row0});
        level.combo = 4;
        ClearResult r = clear(put(1, 0, 2));
        EXPECT_EQ(cells(r.cleared), c.cleared);
        EXPECT_EQ(r.combo, 0) << "a glass or iron hit alone never raises the combo";
        EXPECT_THAT(sounds(r), ElementsAre(c.sound));
    }
}

// The shot touches the lead at (2, 5). Within two cells of it the values 7, 10, 11, 15 and 16
// survive, while the glass at (3, 3) and the second lead at (2, 7) go. That lead then takes (2,
// 9), and each of the two adds its own bomb sound.
TEST_F(ClearRulesTest, LeadClearsRadiusTwoButTheIndestructibleAndSetsOffOtherLeads) {
    board({
        ". . . . 15 16",
        ". . . 2 10 11",
        ". . . . 7 8 . 8 . 2 2",
        ". . . 9",
    });
    BLIB* shot = put(3, 5, 1);
    ClearResult r = clear(shot);
    // The second lead (2, 7) reaches (2, 9); (2, 10) is three cells from both.
    EXPECT_EQ(cells(r.cleared), (Cells{{1, 3}, {2, 5}, {2, 7}, {2, 9}, {3, 3}, {3, 5}}));
    EXPECT_THAT(sounds(r), ElementsAre("s_bomb.mp3", "s_bomb.mp3"));
    EXPECT_EQ(r.combo, 1);
}

// The shot at (2, 1) touches the flash bubble, value 14, at (1, 1). Only row 1 goes: the shot
// itself and the three 3s above stay, although three of a colour lie together there.
TEST_F(ClearRulesTest, AFlashBubbleClearsItsWholeRowStonesAndIronsIncluded) {
    board({
        "3 3 3",
        "2 14 10 11 7 2",
    });
    ClearResult r = clear(put(2, 1, 1));
    EXPECT_EQ(cells(r.cleared), (Cells{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}));
    EXPECT_THAT(r.flashRows, ElementsAre(1));
    EXPECT_THAT(sounds(r), ElementsAre("s_flash.mp3"));
}

// Each colour is counted with the ultra as a member: two 1s and two 4s reach three, the single 3
// only two. The five cleared bubbles then share one burst sound and one combo step.
TEST_F(ClearRulesTest, TheUltraJoinsEveryColourGroupThatTouchesIt) {
    board({
        ". 1 3",
        "1 . 4",
        ". . 4",
    });
    BLIB* ultra = put(1, 1, 17);
    ClearResult r = clear(ultra);
    EXPECT_EQ(cells(r.cleared), (Cells{{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 2}})) << "the lone 3 stays";
    EXPECT_THAT(sounds(r), ElementsAre("s_blow_3.mp3"));
    EXPECT_EQ(r.combo, 1);
}

// Each neighbour makes only a pair with the ultra. The ultra is still used up, but a clear of the
// shot alone counts as a miss for the combo.
TEST_F(ClearRulesTest, AnUltraAmongSinglesGoesAloneAndBreaksTheCombo) {
    board({
        ". . 3",
        "1 . 4",
    });
    BLIB* ultra = put(1, 1, 17);
    level.combo = 5;
    ClearResult r = clear(ultra);
    EXPECT_THAT(r.cleared, ElementsAre(ultra));
    EXPECT_EQ(r.combo, 0);
    EXPECT_THAT(r.sounds, IsEmpty());
}

// Unlike a chain, the row bomb does set off a lead in its row. The sounds come in a fixed order:
// flash, bomb, glass.
TEST_F(ClearRulesTest, ARowBombClearsItsRowFiringItsLeadAndBreakingTouchingGlass) {
    board({
        ". 2 . . 9 . . . 2",
        "8 2 3 . 3 2 3",
    });
    BLIB* bomb = put(1, 3, 18);
    ClearResult r = clear(bomb);
    // The lead (1, 0) takes (0, 1) with it; the glass (0, 4) touches the bomb; (0, 8) is out of reach.
    EXPECT_EQ(cells(r.cleared),
              (Cells{{0, 1}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}));
    EXPECT_THAT(r.flashRows, ElementsAre(1));
    EXPECT_THAT(sounds(r), ElementsAre("s_flash.mp3", "s_bomb.mp3", "s_glass.mp3"));
}

TEST_F(ClearRulesTest, AFireballBurnsAStone) {
    board({"10 10"});
    BLIB* fireball = make(19);
    level.combo = 2;
    level.penetrations = 1;
    // The fireball is still in flight, so it was made without a cell and the bubble it hits is
    // passed separately. The second stone, though adjacent, is untouched.
    ClearResult r = clear(fireball, at(0, 0));
    EXPECT_THAT(r.cleared, ElementsAre(at(0, 0)));
    EXPECT_EQ(r.combo, 3) << "the first burn raises the combo";
    EXPECT_THAT(r.sounds, IsEmpty());
}

// From a combo of 4, docking without a burn resets it, one burn raises it to 5, and two burns
// leave it at 4.
TEST_F(ClearRulesTest, ADockedFireballGoesItselfAndCountsItsBurnsForTheCombo) {
    struct Case {
        uint16_t penetrations;
        uint8_t combo;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 5}, Case{2, 4}}) {
        SCOPED_TRACE(c.penetrations);
        freshBoard();
        board({"2 2"});
        BLIB* fireball = put(1, 0, 19);
        level.combo = 4;
        level.penetrations = c.penetrations;
        ClearResult r = clear(fireball);
        EXPECT_THAT(r.cleared, ElementsAre(fireball)) << "the pair it docked against stays";
        EXPECT_EQ(r.combo, c.combo);
    }
}

// The dye at (2, 5) reaches two cells and gives them the value of level.next, here 3. Unlike the
// group searches above, this changes values and buffs on the stage during the call, so the checks
// read the board as well as the result.
TEST_F(ClearRulesTest, ADyeRecoloursToTheNextBubbleKeepingChainsAndAnchors) {
    board({
        ". . . . . 5I",
        ". . . 2H 4A 2R",
        ". . . . 2C 12 4 . 2",
        ". . . . 10",
    });
    BLIB* shot = put(3, 5, 1);
    BLIB* next = make(3);
    level.next = next;
    ClearResult r = clear(shot);

    EXPECT_THAT(r.cleared, ElementsAre(at(2, 5)));
    EXPECT_THAT(sounds(r), ElementsAre("s_dyeing.mp3"));
    for (const BLIB* b : {at(0, 5), at(1, 4), at(1, 5), at(2, 4), at(2, 6), shot}) {
        SCOPED_TRACE(testing::Message() << b->row << "," << b->col);
        EXPECT_EQ(b->value, 3);
    }
    EXPECT_EQ(r.recolours.size(), 6u);
    EXPECT_EQ(at(2, 4)->buff, BUFF_CHAIN);
    EXPECT_EQ(at(1, 4)->buff, BUFF_ANCHOR);
    EXPECT_EQ(at(1, 5)->buff, BUFF_NONE);
    EXPECT_EQ(at(0, 5)->buff, BUFF_NONE);
    EXPECT_EQ(at(1, 3)->value, 2) << "hidden bubbles are not dyed";
    EXPECT_EQ(at(3, 4)->value, 10);
    EXPECT_EQ(at(2, 8)->value, 2) << "three cells from the dye";
    // Six bubbles are now 3s, the shot included. Two 2s are left, the hidden (1, 3) and the
    // distant (2, 8), so hidden bubbles are counted too.
    EXPECT_EQ(stage->colorRefs[3], 6);
    EXPECT_EQ(stage->colorRefs[2], 2);
    EXPECT_EQ(stage->colorRefs[1], 0);
    EXPECT_EQ(stage->colorRefs[4], 0);
}

// With no shot there is no search, and the combo is kept; it is not reset as it would be after a
// miss.
TEST_F(ClearRulesTest, ANoneShotChangesNothing) {
    board({"2 2"});
    level.combo = 6;
    ClearResult r = clear(nullptr);
    EXPECT_FALSE(r.searched);
    EXPECT_THAT(r.cleared, IsEmpty());
    EXPECT_EQ(r.combo, 6);
}

TEST(BurstRulesTest, BurstsSpreadOutwardFromTheDockedBubble) {
    struct Case {
        float distance, delay;
    };
    // The delays match distance rounded to whole cells of 56 units, at 0.05 per cell and at most
    // four cells: 27 rounds to 0, 28 to 1, 140 to 3, and 600 is held at 4.
    for (const Case& c : {Case{0, 0}, Case{27, 0}, Case{28, 0.05f}, Case{56, 0.05f}, Case{140, 0.15f},
                          Case{196, 0.2f}, Case{600, 0.2f}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(BurstRules::delay(c.distance), c.delay);
    }
}

TEST(BurstRulesTest, ABurstScoresTenPerComboStepAndBonusBubblesAHundred) {
    EXPECT_EQ(BurstRules::score(0, false), 0u);
    EXPECT_EQ(BurstRules::score(1, false), 10u);
    // The bonus score does not use the combo, which is why it is tested at 0.
    EXPECT_EQ(BurstRules::score(0, true), 100u);
}

}  // namespace
