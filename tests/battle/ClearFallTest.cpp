#include <gtest/gtest.h>

#include "engine/widgets/LoadingBar.h"
#include "game/ui/LabelNum.h"
#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
// Row 1 holds two colour-1 bubbles; the shot docks at (1, 5) beside them. (2, 4) hangs from those two
// alone, so it falls once they burst. Every launcher bubble is colour 1, which the board holds.
const std::vector<std::vector<uint32_t>> kBoard = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}};

class ClearFallTest : public ::testing::Test, public BattleHarness {
protected:
    void TearDown() override { close(); }

    // Docks the loaded bubble at (1, 5) as a shot that reached it would.
    BLIB* dockShot() {
        BLIB* shot = battle->current();
        battle->busy = 1;
        battle->state = FLYING;
        stage->readyBlibs.pop_front();
        battle->dock(shot, {1, 5});
        return shot;
    }
    static float burstScale(const BLIB* b) { return b->colorLayer->getScaleX(); }
};
}  // namespace

TEST_F(ClearFallTest, AGroupBurstsOutwardFromTheShotAndWhatHungFromItFallsIntoABin) {
    open(proto(kBoard, LONG_FIRST, std::vector<uint32_t>(8, 1)));
    ASSERT_TRUE(startPlaying());
    BLIB* near = stage->grid[1][4];  // 56 from the shot
    BLIB* far = stage->grid[1][3];   // 112 from the shot
    BLIB* hanging = stage->grid[2][4];
    const blib::RefPtr<BLIB> keepNear(near), keepFar(far), keepHanging(hanging);
    BLIB* shot = dockShot();

    // Out of the model at once, the emptied rows trimmed off; bursting or falling until their sequences end.
    EXPECT_EQ(stage->grid.size(), 1u);
    for (const BLIB* b : {shot, near, far, hanging}) {
        EXPECT_EQ(stage->blibs.count(b->id), 0u) << b->id;
        EXPECT_EQ(battle->fallingIds.count(b->id), 1u) << b->id;
    }
    EXPECT_EQ(battle->comboCount, 1);
    EXPECT_EQ(battle->score, 30u);  // three bursts at combo 1

    // 0.05 s per bubble diameter from the shot: at 4 frames the neighbour has started, the next one not.
    frame(2);
    EXPECT_NE(burstScale(shot), 1.0f);
    EXPECT_EQ(burstScale(near), 1.0f);
    frame(2);
    EXPECT_NE(burstScale(near), 1.0f);
    EXPECT_EQ(burstScale(far), 1.0f);

    // The cut-off bubble falls with the falling body's tag and lands in one of the bins.
    frame(2);
    ASSERT_TRUE(hanging->body);
    EXPECT_EQ(hanging->body->getTag(), BLIB::TAG_CLEARED);
    for (int i = 0; i < 600 && !battle->fallingIds.empty(); ++i) frame();
    EXPECT_TRUE(battle->fallingIds.empty());
    // The combo shows the paddle at level 1; a bounce on the way down scores 10, 20, 30 for hits 1 to 3.
    const uint32_t paddle[] = {0, 10, 30, 60};
    const uint32_t bin = battle->score - 30 - paddle[std::min<uint8_t>(hanging->boardHits, 3)];
    EXPECT_TRUE(bin == 100 || bin == 200 || bin == 500) << "bin points " << bin;
    // The row that still holds the board stays.
    for (BLIB* b : stage->grid[0]) EXPECT_NE(b, nullptr);
}

TEST_F(ClearFallTest, EachBurstScoresTenPerComboStepUpToTheCap) {
    struct Case {
        uint8_t comboBefore;
        uint8_t comboAfter;
        uint32_t score;
    };
    for (const Case& c : {Case{0, 1, 30}, Case{4, 5, 150}, Case{9, 10, 300}, Case{10, 10, 300}}) {
        SCOPED_TRACE(testing::Message() << "combo before " << int(c.comboBefore));
        open(proto(kBoard, LONG_FIRST, std::vector<uint32_t>(8, 1)));
        ASSERT_TRUE(startPlaying());
        battle->comboCount = c.comboBefore;
        dockShot();
        EXPECT_EQ(battle->comboCount, c.comboAfter);
        EXPECT_EQ(battle->score, c.score);
        close();
    }
}

TEST_F(ClearFallTest, APairBreaksTheComboAndLetsNothingFall) {
    open(proto({{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}}, LONG_FIRST,
               std::vector<uint32_t>(8, 1)));
    ASSERT_TRUE(startPlaying());
    battle->comboCount = 4;
    BLIB* shot = dockShot();
    EXPECT_EQ(stage->grid[1][5], shot);
    EXPECT_EQ(battle->comboCount, 0);
    EXPECT_EQ(battle->score, 0u);
    EXPECT_TRUE(battle->fallingIds.empty());
}

TEST_F(ClearFallTest, TheScoreBarLightsEveryThresholdItPassesAndStaysFullAboveTheLast) {
    open(proto(kBoard));  // thresholds 100, 200, 300
    auto labels = [this] {
        int n = 0;
        for (blib::Node* child : battle->getChildren()) n += dynamic_cast<LabelNum*>(child) != nullptr;
        return n;
    };
    const int before = labels();
    battle->addScore(250, Vec2(0, 0));
    EXPECT_EQ(battle->starCount, 2u);
    EXPECT_EQ(labels(), before);  // (0, 0) shows no floating label
    battle->addScore(0, Vec2(100, 100));
    EXPECT_EQ(labels(), before);
    battle->addScore(500, Vec2(100, 100));
    EXPECT_EQ(battle->score, 750u);
    EXPECT_EQ(battle->starCount, 3u);
    EXPECT_EQ(labels(), before + 1);
    blib::LoadingBar* bar = battle->scoreBarFill();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
}
