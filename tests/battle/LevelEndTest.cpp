/*
 * Checks the two decisions taken when a level ends, both as tables over plain values. recordResult
 * compares the saved record with the new result and says what changes: best score, total, stars,
 * frontier and a returned life. nextEndStep picks what an ended level does next from four flags.
 * Neither needs a level, so each row is a complete case.
 */
#include <gtest/gtest.h>

#include "game/battle/LevelEnd.h"

namespace {
// The total of 10000 and the next frontier of 8 are the same in each saved record, so an expected
// total shows the gain directly: 900 over a best of 0 gives 10900, and 850 over 800 gives 10050,
// because just the difference is added.
StageRecord saved(unsigned best, unsigned stars, bool atFrontier = false, bool livesRefill = false) {
    StageRecord r;
    // Without this the record counts as no save; the last row passes a default StageRecord and
    // expects nothing to be kept.
    r.kept = true;
    r.bestScore = best;
    r.totalScore = 10000;
    r.stars = stars;
    r.atFrontier = atFrontier;
    r.nextFrontier = 8;
    r.livesRefill = livesRefill;
    return r;
}
}  // namespace

TEST(LevelEndTest, TheResultKeepsTheBestScoreTheStarsAndMovesTheFrontierOnAFirstWin) {
    const struct {
        const char* what;
        StageRecord before;
        // Won, score and stars, in that order. The loss with three stars still sets a best score
        // but gains no stars.
        LevelResult now;
        bool newBest;
        unsigned best, total;
        // Being at the frontier is not enough to open the next stage: the win over a saved 800 and
        // three stars has atFrontier set and opens nothing.
        bool opensNext, newStars;
        unsigned stars;
        // Needs both a running refill and a new third star: going from two stars to three returns
        // a life, three again or zero to two does not.
        bool returnsLife;
    } cases[] = {
        {"a first win at the frontier", saved(0, 0, true), {true, 900, 2}, true, 900, 10900, true, true, 2, false},
        {"a first win behind the frontier", saved(0, 0, false), {true, 900, 1}, true, 900, 10900, false, true, 1, false},
        {"a win without a star at the frontier opens it", saved(0, 0, true), {true, 50, 0}, true, 50, 10050, true,
         false, 0, false},
        {"a better score, fewer stars", saved(800, 3, true), {true, 850, 2}, true, 850, 10050, false, false, 0, false},
        {"a worse score, more stars", saved(800, 1), {true, 700, 2}, false, 0, 0, false, true, 2, false},
        {"a loss may still set a best score", saved(100, 0, true), {false, 300, 3}, true, 300, 10200, false, false, 0,
         false},
        {"a loss below the best changes nothing", saved(500, 0, true), {false, 300, 0}, false, 0, 0, false, false, 0,
         false},
        {"three stars while the lives refill give one back", saved(0, 2, false, true), {true, 900, 3}, true, 900,
         10900, false, true, 3, true},
        {"three stars again give nothing back", saved(1000, 3, false, true), {true, 900, 3}, false, 0, 0, false, false,
         0, false},
        {"two stars while the lives refill", saved(0, 0, false, true), {true, 900, 2}, true, 900, 10900, false, true, 2,
         false},
        {"no save, nothing kept", StageRecord{}, {true, 900, 3}, false, 0, 0, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ResultRecord r = recordResult(c.before, c.now);
        EXPECT_EQ(r.newBest, c.newBest);
        // Rows without a new best carry 0 for best and total as filler, so those values are not
        // compared.
        if (c.newBest) {
            EXPECT_EQ(r.bestScore, c.best);
            EXPECT_EQ(r.totalScore, c.total);
        }
        EXPECT_EQ(r.opensNext, c.opensNext);
        if (c.opensNext) {
            EXPECT_EQ(r.frontier, 8u);
        }
        EXPECT_EQ(r.newStars, c.newStars);
        if (c.newStars) {
            EXPECT_EQ(r.stars, c.stars);
        }
        EXPECT_EQ(r.returnsLife, c.returnsLife);
    }
}

TEST(LevelEndTest, AWinDropsTheBoardThenRunsTheBonusAndEveryEndRecordsOnceNothingFlies) {
    using S = EndStep;
    const struct {
        const char* what;
        // The flags are, in order: result already shown, won, bubbles left on the board, bubbles
        // in the air.
        EndingState s;
        EndStep step;
    } cases[] = {
        {"won with bubbles on the board", {false, true, true, false}, S::DropBoard},
        {"won, the board falling", {false, true, true, true}, S::DropBoard},
        {"won, the board gone: the bonus phase", {false, true, false, false}, S::Bonus},
        {"won, the bonus bubbles in the air", {false, true, false, true}, S::Bonus},
        {"lost, bubbles still falling", {false, false, true, true}, S::Wait},
        {"lost, nothing in the air", {false, false, true, false}, S::Record},
        {"already shown", {true, true, false, false}, S::Nothing},
        {"already shown after a loss", {true, false, false, false}, S::Nothing},
    };
    // The shown flag wins over the rest. After a win the board is dropped even while bubbles fly;
    // after a loss the remaining board does not matter, and bubbles in the air delay the
    // recording.
    for (const auto& c : cases) EXPECT_EQ(nextEndStep(c.s), c.step) << c.what;
}
