#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Scene.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Sprite.h"
#include "game/app/Audio.h"
#include "game/ui/LabelNum.h"
#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
constexpr float kDangerLine = 226.28f;
constexpr float kRestingBottom = 396.02f;  // H − nine rows

// Rows of stones: nothing on them ever matches a shot.
std::vector<std::vector<uint32_t>> stones(size_t rows) {
    std::vector<std::vector<uint32_t>> out;
    for (size_t r = 0; r < rows; ++r) out.push_back(std::vector<uint32_t>(r % 2 == 0 ? 11 : 10, 10));
    return out;
}

class ModesTest : public ::testing::Test, public BattleHarness {
protected:
    void SetUp() override {
        ASSERT_TRUE(blib::AudioEngine::init(true));
        audio = Audio::create_instance();
        // Effects never end here (nothing advances the audio clock); a level before may have used the four.
        Audio::s_soundRef = 0;
    }
    void TearDown() override {
        close();
        Audio::destory_instance();
        blib::AudioEngine::end();
    }

    static STAGE_PROTO withMode(STAGE_PROTO p, StageMode mode, uint16_t goal, uint8_t shots) {
        p.mode = mode;
        p.goal = goal;
        p.shots = shots;
        return p;
    }

    // Docks the loaded bubble at (row, col) as a shot that reached that cell would.
    BLIB* dockShot(uint16_t row, uint16_t col) {
        BLIB* shot = battle->current();
        battle->busy = 1;
        battle->state = FLYING;
        stage->readyBlibs.pop_front();
        battle->dock(shot, {row, col});
        return shot;
    }

    // A real shot straight up from the launcher, followed to its dock and the end of the board's movement.
    void shootUp() {
        touch(0, Vec2(320, 600));
        touch(2, Vec2(320, 600));
        for (int i = 0; i < 120 && (battle->state == FLYING || battle->busy != 0); ++i) frame();
    }

    // Effects started since the last stopSound, by file.
    int played(const std::string& file) const {
        const auto& ids = audio->getSoundIds();
        return static_cast<int>(std::count_if(
            ids.begin(), ids.end(), [&](int id) { return blib::AudioEngine::getFile(id) == file; }));
    }

    // A tall board scrolls into place before the objective view is there to take the touch.
    bool play() {
        seconds(0.5);
        return startPlaying();
    }

    float fieldY() const { return battle->fieldNode()->getPositionY(); }
    // Puts the board's bottom edge at `bottom` (the descent carries the other board nodes along).
    void placeBottom(float bottom) {
        battle->fieldNode()->setPositionY(bottom + battle->fieldNode()->getContentSize().height);
    }

    Audio* audio = nullptr;
};
}  // namespace

TEST_F(ModesTest, TheGoalWinsOverTheLastShotAndOnlyALimitedStageRunsOut) {
    struct Case {
        const char* name;
        uint8_t shots;
        uint16_t row, col;
        BattleState expected;
    };
    // Two colour-1 bubbles and stones on the top row and one bubble to fire: beside the pair it completes
    // the top row goal; under the stones it changes nothing.
    for (const Case& c : {Case{"the last bubble reaches the goal", 1, 0, 2, WON},
                          Case{"the last bubble misses it", 1, 1, 5, LOST},
                          Case{"unlimited shots never run out", 0, 1, 5, AIMING}}) {
        SCOPED_TRACE(c.name);
        open(withMode(proto({{1, 1, 0, 10, 10, 10, 10, 10, 10, 10, 10}}, LONG_FIRST, {1}), MODE_TOPING, 2,
                      c.shots));
        ASSERT_TRUE(startPlaying());
        battle->touchState = 0;  // an aim held while the level ends is let go
        dockShot(c.row, c.col);
        if (c.shots != 0) {
            EXPECT_EQ(stage->getLeftWaitCnt(), 0);
        }
        EXPECT_EQ(battle->state, c.expected);
        if (c.expected != AIMING) {
            EXPECT_EQ(battle->comboCount, 0);
            EXPECT_EQ(battle->touchState, 1);
        }
        close();
    }
}

TEST_F(ModesTest, TheTopRowCounterFollowsEveryChangeAndAGapIsNoClearedBubble) {
    // Three top bubbles to clear and a gap between them and the stones: the gap clears nothing.
    open(withMode(proto({{1, 1, 0, 2, 10, 10, 10, 10, 10, 10, 10}}, LONG_FIRST, {1, 2, 3}), MODE_TOPING, 3, 30));
    ASSERT_TRUE(startPlaying());
    EXPECT_EQ(stage->topCount, 3);
    EXPECT_EQ(battle->goalLabel()->getString(), "0/3");
    // The shot fills the gap (one more top bubble) and clears itself with the pair: one is left.
    battle->current()->setValue(1);
    dockShot(0, 2);
    EXPECT_EQ(stage->topCount, 1);
    EXPECT_EQ(battle->goalLabel()->getString(), "2/3");
    EXPECT_EQ(battle->state, AIMING);
}

TEST_F(ModesTest, TheClockStartsWithTheFirstShotAndATickInFlightWaitsForTheDock) {
    open(withMode(proto(stones(3)), MODE_TIMING, 90, 0));
    ASSERT_TRUE(startPlaying());
    seconds(3);
    EXPECT_FALSE(battle->isScheduled(Battle::kTimerKey));
    EXPECT_EQ(battle->timeLeft, 90.0f);
    EXPECT_EQ(battle->timeLabel()->getString(), "90");

    // Ticks come every 60 frames from the shot.
    touch(0, Vec2(320, 600));
    touch(2, Vec2(320, 600));
    ASSERT_EQ(battle->state, FLYING);
    EXPECT_TRUE(battle->isScheduled(Battle::kTimerKey));
    frame(59);
    EXPECT_EQ(battle->timeLeft, 90.0f);
    frame(1);
    EXPECT_EQ(battle->timeLeft, 89.0f);
    EXPECT_EQ(battle->timeLabel()->getString(), "89");
    ASSERT_EQ(battle->state, AIMING);
    ASSERT_EQ(battle->busy, 0);

    // The next shot leaves two frames before a tick that takes the last second: the level goes on while
    // the bubble flies and ends at its dock.
    frame(58);
    battle->timeLeft = 1;
    touch(0, Vec2(320, 600));
    touch(2, Vec2(320, 600));
    ASSERT_EQ(battle->state, FLYING);
    frame(2);
    EXPECT_EQ(battle->timeLeft, 0.0f);
    EXPECT_EQ(battle->state, FLYING);
    for (int i = 0; i < 120 && battle->state == FLYING; ++i) frame();
    EXPECT_EQ(battle->state, LOST);
    EXPECT_FALSE(battle->isScheduled(Battle::kTimerKey));
}

TEST_F(ModesTest, TheLastSecondsShowTheirTipsAndCountDown) {
    open(withMode(proto(stones(3)), MODE_TIMING, 90, 0));
    ASSERT_TRUE(startPlaying());
    blib::Scene* scene = director->getRunningScene();
    struct Case {
        float before;
        const char* label;
        bool tip;
        bool sound;
    };
    for (const Case& c : {Case{61, "60", true, false}, Case{31.4f, "30", true, false},
                          Case{12, "11", false, false}, Case{11, "10", true, true}, Case{5, "4", false, true},
                          Case{1.4f, "0", false, true}, Case{0.4f, "0", false, true}}) {
        SCOPED_TRACE(c.label);
        audio->stopSound();
        battle->timeLeft = c.before;
        const size_t nodes = scene->getChildrenCount();
        battle->timer(1.0f);
        EXPECT_EQ(battle->timeLabel()->getString(), c.label);
        EXPECT_EQ(scene->getChildrenCount(), nodes + (c.tip ? 1 : 0));
        EXPECT_EQ(played("s_countdown.mp3"), c.sound ? 1 : 0);
        if (c.tip) {
            auto* tip = dynamic_cast<blib::Sprite*>(scene->getChildren().back());
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(tip->getPosition(), Vec2(640 * 0.7f, 1136 * 0.3f));
            frame(20);  // grown to 1.5, then back to 1 by 0.3 s
            EXPECT_NEAR(tip->getScale(), 1.0f, 1e-4);
            EXPECT_EQ(tip->getOpacity(), 255);
        }
        if (battle->state != AIMING) {
            // The last second ends the level; what follows is the result's.
            EXPECT_EQ(battle->timeLeft, 0.0f);
            EXPECT_EQ(battle->state, LOST);
            break;
        }
        seconds(1.1);
        EXPECT_EQ(scene->getChildrenCount(), nodes);
    }
}

TEST_F(ModesTest, ATimedStageIsLostAtZeroWithBubblesLeftAndWonWhenEmptiedEarlier) {
    {
        SCOPED_TRACE("lost at zero");
        open(withMode(proto(stones(3)), MODE_TIMING, 90, 0));
        ASSERT_TRUE(startPlaying());
        shootUp();
        ASSERT_EQ(battle->state, AIMING);
        // The next tick is 60 frames after the shot; from 3 s the countdown sounds at 2, 1 and 0.
        audio->stopSound();
        battle->timeLeft = 3;
        seconds(2);
        EXPECT_EQ(battle->state, AIMING);
        seconds(1);
        EXPECT_EQ(battle->state, LOST);
        EXPECT_EQ(battle->timeLeft, 0.0f);
        EXPECT_EQ(battle->timeLabel()->getString(), "0");
        EXPECT_EQ(played("s_countdown.mp3"), 3);
        EXPECT_FALSE(battle->isScheduled(Battle::kTimerKey));
        close();
    }
    {
        SCOPED_TRACE("won when emptied");
        // The straight shot docks under the three and clears the whole board.
        open(withMode(proto({{0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}}, LONG_FIRST, {1, 1, 1}), MODE_TIMING, 90, 0));
        ASSERT_TRUE(startPlaying());
        shootUp();
        EXPECT_TRUE(stage->blibs.empty());
        EXPECT_EQ(battle->state, WON);
        EXPECT_GT(battle->timeLeft, 89.0f);
        EXPECT_FALSE(battle->isScheduled(Battle::kTimerKey));
    }
}

TEST_F(ModesTest, TheDescendingBoardIsLostAtTheLineWhileAimingNotWhileAShotFlies) {
    for (bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "flying" : "aiming");
        open(withMode(proto(stones(3)), MODE_DOWNING, 0, 30));
        ASSERT_TRUE(startPlaying());
        EXPECT_FALSE(battle->isScheduled(Battle::kDropKey));
        shootUp();
        ASSERT_EQ(battle->state, AIMING);
        ASSERT_TRUE(battle->isScheduled(Battle::kDropKey));
        blib::SkeletonAnimation* line = battle->dangerLine();
        ASSERT_NE(line, nullptr);

        if (flying) {
            battle->state = FLYING;
            battle->busy = 1;
            placeBottom(kDangerLine - 1);
            const float y = fieldY();
            frame(5);
            EXPECT_EQ(battle->state, FLYING);
            EXPECT_EQ(fieldY(), y);  // the board no longer moves
            EXPECT_EQ(battle->dangerLineState(), 3);
            frame(60);
            EXPECT_FALSE(line->isVisible());
            dockShot(3, 1);
        } else {
            // One tick of 0.3 takes the bottom past the line.
            placeBottom(kDangerLine + 0.2f);
            frame(2);
        }
        EXPECT_EQ(battle->state, LOST);
        EXPECT_FALSE(battle->isScheduled(Battle::kDropKey));
        EXPECT_TRUE(line->isVisible());
        ASSERT_NE(line->getCurrent(), nullptr);
        EXPECT_EQ(line->getCurrent()->getAnimationName(), "idle3");

        // When the flash is over a fresh hidden line stands in its place.
        seconds(1.0);
        ASSERT_NE(battle->dangerLine(), nullptr);
        EXPECT_NE(battle->dangerLine(), line);
        EXPECT_FALSE(battle->dangerLine()->isVisible());
        EXPECT_EQ(battle->dangerLine()->getPositionX(), 308);
        EXPECT_NEAR(battle->dangerLine()->getPositionY(), kDangerLine, 1e-3);
        EXPECT_EQ(battle->dangerLineState(), 0);
        close();
    }
}

TEST_F(ModesTest, AnEmptiedDescendingBoardWinsBelowTheLineAndOpensTheTopEdge) {
    for (bool emptied : {true, false}) {
        SCOPED_TRACE(emptied ? "emptied" : "bubbles left");
        const uint32_t other = emptied ? 0 : 2;
        open(withMode(proto({{0, 0, 0, 0, 1, 1, other, 0, 0, 0, 0}}, LONG_FIRST, {1, 1, 1}), MODE_DOWNING, 0,
                      30));
        ASSERT_TRUE(startPlaying());
        // Sunk below the line before the check: only an empty board can still win.
        placeBottom(kDangerLine - 40);
        const float top = fieldY() + 1;
        battle->topNode()->setPositionY(top);
        dockShot(0, 3);
        EXPECT_EQ(battle->state, emptied ? WON : LOST);
        if (emptied) {
            EXPECT_EQ(battle->topNode()->getPositionY(), Battle::H);
            EXPECT_EQ(battle->topNode()->getChildByTag(1)->getPosition(), Vec2(0, top - Battle::H));
        } else {
            EXPECT_EQ(battle->topNode()->getPositionY(), top);
        }
        close();
    }
}

TEST_F(ModesTest, TheBoardSinksAtThreeSpeedsAndTheLineWarnsOnTheWay) {
    struct Case {
        float bottom;
        float perSecond;
        int line;
        bool warning;
    };
    open(withMode(proto(stones(3)), MODE_DOWNING, 0, 30));
    ASSERT_TRUE(startPlaying());
    shootUp();
    ASSERT_EQ(battle->state, AIMING);
    for (const Case& c : {Case{600, 40, 0, false}, Case{480, 25, 1, false}, Case{340, 15, 2, true},
                          Case{700, 40, 0, false}}) {
        SCOPED_TRACE(c.bottom);
        audio->stopSound();
        placeBottom(c.bottom);
        const float y = fieldY();
        seconds(0.5);
        // Half a second is 25 ticks of 0.02 s, give or take the tick the phase lands on.
        EXPECT_NEAR(y - fieldY(), c.perSecond / 2, c.perSecond / 50 + 1e-3f);
        EXPECT_EQ(battle->dangerLineState(), c.line);
        EXPECT_EQ(battle->dangerLine()->isVisible(), c.line != 0);
        EXPECT_EQ(played("s_warning.mp3"), c.warning ? 1 : 0);
        // The grid and the top edge follow the field.
        EXPECT_NEAR(battle->gridNode()->getPositionY(), fieldY(), c.perSecond / 50 + 1e-3f);
        EXPECT_NEAR(battle->topNode()->getPositionY(), fieldY() + 1, c.perSecond / 50 + 1e-3f);
    }
    EXPECT_EQ(battle->state, AIMING);
}

TEST_F(ModesTest, ShortBoardsKeepTheirTopAtTheLayerTopAndTallOnesTheirBottomInView) {
    struct Case {
        size_t rows;
        float y;
        uint16_t firstBodyRow;
    };
    for (const Case& c : {Case{5, 840, 0}, Case{9, 840, 0}, Case{10, 840 + 1 * kRowPitch, 1},
                          Case{12, 840 + 3 * kRowPitch, 3}}) {
        SCOPED_TRACE(c.rows);
        open(proto(stones(c.rows)));
        ASSERT_TRUE(play());
        EXPECT_NEAR(fieldY(), c.y, 1e-3);
        if (c.rows >= 9) {
            EXPECT_NEAR(battle->boardBottom(), kRestingBottom, 1e-2);
        }
        EXPECT_NEAR(battle->topNode()->getPositionY(), c.rows >= 10 ? c.y + 1 : Battle::H, 1e-3);
        EXPECT_EQ(battle->firstBodyRow(), c.firstBodyRow);
        for (uint16_t r = 0; r < c.rows; ++r)
            EXPECT_EQ(stage->grid[r][0]->body->getWorld() != nullptr, r >= c.firstBodyRow) << "row " << r;
        close();
    }
}

TEST_F(ModesTest, AOneRowScrollLastsAboutATwelfthOfASecondAndMovesTheBodyWindow) {
    open(proto(stones(12)));
    ASSERT_TRUE(play());
    ASSERT_EQ(battle->firstBodyRow(), 3);
    const float y0 = fieldY();
    dockShot(12, 5);  // a thirteenth row
    EXPECT_EQ(battle->busy, 1);
    EXPECT_EQ(battle->firstBodyRow(), 4);
    frame(5);  // 0.083 s
    EXPECT_EQ(battle->busy, 1);
    EXPECT_LT(fieldY(), y0 + kRowPitch);
    frame(1);  // 0.1 s a bubble diameter: 0.087 s for a row
    EXPECT_EQ(battle->busy, 0);
    EXPECT_NEAR(fieldY(), y0 + kRowPitch, 1e-3);
    EXPECT_NEAR(battle->boardBottom(), kRestingBottom, 1e-2);
    EXPECT_EQ(stage->grid[3][0]->body->getWorld(), nullptr);
    EXPECT_NE(stage->grid[4][0]->body->getWorld(), nullptr);
    EXPECT_EQ(battle->state, AIMING);
}

TEST_F(ModesTest, ABoardThatShrinksToNineRowsReturnsToTheLayerTop) {
    open(proto(stones(12)));
    ASSERT_TRUE(play());
    std::vector<BLIB*> gone;
    for (size_t r = 8; r < 12; ++r)
        for (BLIB* b : stage->grid[r]) gone.push_back(b);
    battle->clearBlibs(gone);
    bool done = false;
    battle->resizeStage([&] { done = true; });
    EXPECT_FALSE(done);
    seconds(0.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(stage->grid.size(), 8u);
    EXPECT_EQ(fieldY(), Battle::H);
    EXPECT_EQ(battle->firstBodyRow(), 0);
    EXPECT_NE(stage->grid[0][0]->body->getWorld(), nullptr);
}

namespace {
// A wheel at (2, 5) of a long row with six different bubbles around it, ring order from the left cell on
// clockwise: (2, 4), (1, 4), (1, 5), (2, 6), (3, 5), (3, 4).
std::vector<std::vector<uint32_t>> wheelBoard(uint32_t wheel) {
    return {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
            {10, 10, 10, 10, 2, 3, 10, 10, 10, 10},
            {10, 10, 10, 10, 1, wheel, 4, 10, 10, 10, 10},
            {0, 0, 0, 0, 9, 8}};
}
const RC kRing[6] = {{2, 4}, {1, 4}, {1, 5}, {2, 6}, {3, 5}, {3, 4}};

// `board` with rows of stones under it up to `rows` rows: a board that tall scrolls until only its last
// nine rows carry bodies, the first body row being rows − 9.
std::vector<std::vector<uint32_t>> withStonesUnder(std::vector<std::vector<uint32_t>> board, size_t rows) {
    const auto under = stones(rows);
    for (size_t r = board.size(); r < rows; ++r) board.push_back(under[r]);
    return board;
}
}  // namespace

TEST_F(ModesTest, AWheelTurnsItsRingByOneCell) {
    for (uint32_t value : {15u, 16u}) {
        SCOPED_TRACE(value);
        const bool clockwise = value == 15;
        open(proto(wheelBoard(value)));
        ASSERT_TRUE(startPlaying());
        BLIB* wheel = stage->grid[2][5];
        ASSERT_EQ(stage->rollIds.count(wheel->id), 1u);
        BLIB* before[6];
        for (int k = 0; k < 6; ++k) before[k] = stage->grid[kRing[k].row][kRing[k].col];

        battle->rolling(wheel->id);
        for (int k = 0; k < 6; ++k) {
            const RC to = kRing[clockwise ? (k + 1) % 6 : (k + 5) % 6];
            EXPECT_EQ(stage->grid[to.row][to.col], before[k]) << "ring cell " << k;
            EXPECT_EQ(before[k]->row, to.row);
            EXPECT_EQ(before[k]->col, to.col);
            EXPECT_EQ(before[k]->getParent(), wheel);
        }
        EXPECT_EQ(stage->grid[2][5], wheel);
        EXPECT_EQ(stage->blibs.size(), 34u);

        seconds(0.35);
        EXPECT_EQ(wheel->getRotation(), clockwise ? 60.0f : -60.0f);
        for (int k = 0; k < 6; ++k) {
            const RC to = kRing[clockwise ? (k + 1) % 6 : (k + 5) % 6];
            EXPECT_EQ(before[k]->getParent(), battle->gridNode());
            EXPECT_EQ(before[k]->getRotation(), 0.0f);
            const Vec2 at = getLPosByRC(to.row, to.col, battle->gridNode(), LONG_FIRST);
            EXPECT_NEAR(before[k]->getPositionX(), at.x, 1e-3);
            EXPECT_NEAR(before[k]->getPositionY(), at.y, 1e-3);
        }
        close();
    }
}

TEST_F(ModesTest, AWheelAtTheSideTurnsAmongTheCellsItHas) {
    // At (2, 0) only the cells above, right and below exist: (1, 0), (2, 1), (3, 0) in ring order.
    // Row 1 lies above the rows with bodies: what turns into it leaves its body out, what turns out of it
    // gets one.
    open(proto(withStonesUnder({{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
                                {2, 10, 10, 10, 10, 10, 10, 10, 10, 10},
                                {15, 3, 10, 10, 10, 10, 10, 10, 10, 10, 10},
                                {4}},
                               11)));
    ASSERT_TRUE(play());
    ASSERT_EQ(battle->firstBodyRow(), 2);
    BLIB* a = stage->grid[1][0];
    BLIB* b = stage->grid[2][1];
    BLIB* c = stage->grid[3][0];
    battle->rolling(stage->grid[2][0]->id);
    EXPECT_EQ(stage->grid[2][1], a);
    EXPECT_EQ(stage->grid[3][0], b);
    EXPECT_EQ(stage->grid[1][0], c);
    seconds(0.35);
    for (BLIB* moved : {a, b, c}) EXPECT_EQ(moved->getParent(), battle->gridNode());
    EXPECT_NE(a->body->getWorld(), nullptr);
    EXPECT_NE(b->body->getWorld(), nullptr);
    EXPECT_EQ(c->body->getWorld(), nullptr);
}

TEST_F(ModesTest, NeighbouringWheelsStandStillForEachOther) {
    // A wheel at (2, 6), in the ring of the wheel at (2, 5): each turns its other neighbours around itself.
    auto board = wheelBoard(15);
    board[2][6] = 16;
    open(proto(board));
    ASSERT_TRUE(startPlaying());
    BLIB* first = stage->grid[2][5];
    BLIB* second = stage->grid[2][6];
    const RC ring[5] = {{2, 4}, {1, 4}, {1, 5}, {3, 5}, {3, 4}};  // the first wheel's ring without (2, 6)
    BLIB* before[5];
    for (int k = 0; k < 5; ++k) before[k] = stage->grid[ring[k].row][ring[k].col];

    battle->rolling(first->id);
    battle->rolling(second->id);
    EXPECT_EQ(stage->grid[2][5], first);
    EXPECT_EQ(stage->grid[2][6], second);
    EXPECT_NE(second->getParent(), first);
    EXPECT_NE(first->getParent(), second);
    seconds(0.35);
    EXPECT_EQ(first->getParent(), battle->gridNode());
    EXPECT_EQ(second->getParent(), battle->gridNode());
    // The first wheel turned its five bubbles among its five cells; the second then turned its own ring,
    // which shares (1, 5) and (3, 5) with it, so only the cells out of its reach are checked.
    EXPECT_EQ(stage->grid[1][4], before[0]);
    EXPECT_EQ(stage->grid[3][4], before[3]);
    frame(30);  // drawn frames walk the whole scene graph
    EXPECT_EQ(stage->blibs.size(), 34u);
}

TEST_F(ModesTest, AWheelAboveTheFirstBodyRowDoesNotTurn) {
    open(proto(withStonesUnder(wheelBoard(15), 12)));
    ASSERT_TRUE(play());
    ASSERT_EQ(battle->firstBodyRow(), 3);
    BLIB* wheel = stage->grid[2][5];
    const auto grid = stage->grid;
    battle->rolling(wheel->id);
    EXPECT_EQ(stage->grid, grid);
    EXPECT_EQ(wheel->getActionByTag(10), nullptr);
    seconds(0.35);
    EXPECT_EQ(wheel->getRotation(), 0.0f);
}

TEST_F(ModesTest, TheEndWaitsForTheLastFallAndTheLayerShakesOnce) {
    open(withMode(proto(stones(3)), MODE_TOPING, 5, 30));
    ASSERT_TRUE(startPlaying());
    touch(0, Vec2(320, 600));
    ASSERT_EQ(battle->touchState, 0);
    const Vec2 home = battle->getPosition();
    stage->topCount = 0;
    battle->fallingIds.insert(999);
    battle->checkGameOver();
    EXPECT_EQ(battle->state, WON);
    EXPECT_EQ(battle->touchState, 1);
    EXPECT_TRUE(battle->dots().empty());
    EXPECT_EQ(battle->getNumberOfRunningActions(), 0u);  // no shake while a bubble still falls
    frame(5);
    EXPECT_EQ(battle->getPosition(), home);

    // The last landing brings the shake, once, and the layer comes back to where it was.
    battle->fallingIds.clear();
    battle->checkGameOver();
    EXPECT_EQ(battle->getNumberOfRunningActions(), 1u);
    frame(1);
    EXPECT_NE(battle->getPosition(), home);
    frame(5);
    EXPECT_EQ(battle->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(battle->getPosition(), home);
    battle->shakeEffect();
    EXPECT_EQ(battle->getNumberOfRunningActions(), 0u);
}

TEST_F(ModesTest, AContinueOnADescendingStageLiftsTheBoardBackWithItsBodies) {
    // Ten rows and the shot's: short enough that the board's top edge is below the layer's top at the line.
    open(withMode(proto(stones(10)), MODE_DOWNING, 0, 30));
    ASSERT_TRUE(play());
    shootUp();
    ASSERT_EQ(battle->state, AIMING);
    // The descent carries the board down to the line; its top edge follows it.
    for (int i = 0; i < 60 * 30 && battle->state != LOST; ++i) frame();
    ASSERT_EQ(battle->state, LOST);
    ASSERT_LT(battle->topNode()->getPositionY(), Battle::H);

    battle->buyDropHeight(nullptr);
    seconds(3);
    // Back at rest as a fresh level of that many rows: bottom in view, the rows under the top bar bodiless.
    const size_t rows = stage->grid.size();
    const float h = (rows - 1) * kRowPitch + 56;
    const auto first = static_cast<uint16_t>((h - 443.97937f - 56) / kRowPitch + 2);
    EXPECT_NEAR(battle->boardBottom(), kRestingBottom, 1e-2);
    EXPECT_EQ(battle->firstBodyRow(), first);
    for (uint16_t r = 0; r < rows; ++r)
        if (BLIB* b = stage->grid[r][0]) {
            EXPECT_EQ(b->body->getWorld() != nullptr, r >= first) << "row " << r;
        }
}
