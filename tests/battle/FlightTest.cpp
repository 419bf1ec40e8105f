#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/battle/BattleHarness.h"

using blib::Vec2;

namespace {
// A board whose bottom row has gaps, so that shots dock at different depths.
const std::vector<std::vector<uint32_t>> kBoard = {
    {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}, {2, 3, 4, 5, 1, 2, 3, 4, 5, 1},
    {3, 0, 5, 1, 0, 0, 4, 5, 0, 2, 3}, {0, 0, 1, 0, 0, 0, 0, 2, 0, 0}};

// Aims in layer space: straight, steep, off one wall, off both walls.
const Vec2 kAims[] = {{320, 600}, {200, 700}, {470, 700}, {588, 260}, {28, 240}, {588, 190}};

struct Shot {
    RC aimed;        // the aim's target when it fired
    RC docked;       // where the bubble ended
    float closest;   // nearest any board bubble's centre came to the flying bubble's centre
    int frames;
};

class FlightTest : public ::testing::Test, public BattleHarness {
protected:
    void TearDown() override { close(); }

    // Aims at `finger`, releases, and follows the bubble frame by frame until it docks.
    Shot fire(Vec2 finger, double dt) {
        Shot shot{};
        BLIB* bubble = battle->current();
        touch(0, finger);
        EXPECT_EQ(battle->touchState, 0) << "the aim at " << finger.x << "," << finger.y << " was refused";
        shot.aimed = {battle->target().row, battle->target().col};
        touch(2, finger);
        shot.closest = std::numeric_limits<float>::max();
        for (; shot.frames < 600 && battle->state == FLYING; ++shot.frames) {
            frame(1, dt);
            if (battle->state != FLYING) break;
            const Vec2 at = bubble->getPosition();
            for (const auto& [id, b] : stage->blibs)
                if (b != bubble) shot.closest = std::min(shot.closest, battle->cellCentre(b->row, b->col).distance(at));
        }
        shot.docked = {bubble->row, bubble->col};
        // Docked in the model, or docked and at once cleared with its group.
        EXPECT_TRUE(stage->grid[bubble->row][bubble->col] == bubble || battle->fallingIds.count(bubble->id))
            << "the bubble is neither on the board nor bursting";
        // Let the board settle and the launcher refill.
        for (int i = 0; i < 120 && (battle->busy != 0 || battle->swapping()); ++i) frame(1, dt);
        return shot;
    }

    std::vector<Shot> play(double dt) {
        open(proto(kBoard, LONG_FIRST, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(startPlaying(dt));
        std::vector<Shot> shots;
        for (Vec2 aim : kAims) shots.push_back(fire(aim, dt));
        return shots;
    }
};
}  // namespace

TEST_F(FlightTest, EveryShotDocksInItsAimedCellWithoutPassingThroughABubble) {
    const std::vector<Shot> shots = play(1.0 / 60.0);
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "shot " << i);
        EXPECT_EQ(shots[i].docked, shots[i].aimed);
        EXPECT_LE(shots[i].docked.row, shots[i].aimed.row + 1);
        // Bubbles touch at 56; a shot caught by its first contact is never far inside that.
        EXPECT_GT(shots[i].closest, 40.0f);
    }
    EXPECT_EQ(battle->shotsFired, static_cast<int>(std::size(kAims)));
}

TEST_F(FlightTest, OnABoardTallerThanTheScreenEveryShotDocksInItsAimedCell) {
    // Fifteen rows: the top six lie above the screen and carry no bodies; under them only a column at the
    // right wall holds the board down to its last row. Shots that end at the top of the screen pass the
    // side walls' tops on their way up, where nothing stops them but the aim's own end.
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t r = 0; r < 15; ++r) {
        const bool longRow = r % 2 == 0;
        std::vector<uint32_t> row(longRow ? 11 : 10, r < 6 ? 1 + r % 5 : 0);
        row.back() = 2;
        rows.push_back(row);
    }
    open(proto(rows, LONG_FIRST, {1, 3, 4, 5, 1, 3, 4, 5}));
    ASSERT_TRUE(startPlaying());
    ASSERT_EQ(battle->firstBodyRow(), 6);
    struct Case {
        Vec2 finger;
        bool fireball;
    };
    // Up past the left wall's top, off the left wall and up past the right one's, straight up; a fireball.
    const Case cases[] = {{{55, 812}, false}, {{28, 372}, false}, {{320, 700}, false}, {{60, 812}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "aim " << c.finger.x << "," << c.finger.y << (c.fireball ? " fireball" : ""));
        ASSERT_EQ(battle->rowCount(), 15);
        ASSERT_NE(battle->current(), nullptr);
        if (c.fireball) battle->current()->setValue(19);
        const Shot shot = fire(c.finger, 1.0 / 60.0);
        EXPECT_EQ(battle->state, AIMING);
        EXPECT_LT(shot.frames, 60);
        EXPECT_EQ(shot.docked, shot.aimed);
    }
}

TEST_F(FlightTest, TheFlightDoesNotDependOnTheFrameRate) {
    const std::vector<Shot> reference = play(1.0 / 60.0);
    const auto grid = [this] {
        std::vector<std::vector<int>> g;
        for (const auto& row : stage->grid) {
            g.emplace_back();
            for (BLIB* b : row) g.back().push_back(b ? b->value : 0);
        }
        return g;
    }();
    close();
    for (double dt : {1.0 / 30.0, 1.0 / 120.0, 1.0 / 144.0}) {
        SCOPED_TRACE(testing::Message() << "dt " << dt);
        const std::vector<Shot> shots = play(dt);
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i].docked, reference[i].docked) << "shot " << i;
            EXPECT_GT(shots[i].closest, 40.0f) << "shot " << i;
        }
        std::vector<std::vector<int>> now;
        for (const auto& row : stage->grid) {
            now.emplace_back();
            for (BLIB* b : row) now.back().push_back(b ? b->value : 0);
        }
        EXPECT_EQ(now, grid);
        close();
    }
}

TEST_F(FlightTest, AWallShotFollowsItsWallLegsBeforeItsVelocityIsSet) {
    open(proto(kBoard));
    ASSERT_TRUE(startPlaying());
    BLIB* bubble = battle->current();
    touch(0, {588, 190});
    std::vector<Vec2> path = {Battle::S};
    path.insert(path.end(), battle->aim().bounces.begin(), battle->aim().bounces.end());
    ASSERT_GE(path.size(), 3u);
    const Vec2 lastLeg = (battle->aim().end - path.back()).normalized();
    const RC aimed{battle->target().row, battle->target().col};
    touch(2, {588, 190});

    auto distanceToLeg = [](Vec2 p, Vec2 a, Vec2 b) {
        const Vec2 ab = b - a;
        const float t = std::clamp((p - a).dot(ab) / ab.lengthSquared(), 0.0f, 1.0f);
        return p.distance(a + ab * t);
    };
    std::vector<int> legSeen(path.size() - 1, 0);
    bool flown = false;
    for (int i = 0; i < 300 && battle->state == FLYING; ++i) {
        frame();
        if (battle->state != FLYING) break;
        const Vec2 v = bubble->body->getVelocity();
        if (v == Vec2()) {
            // Moved, not flown: the bubble is on one of the legs through the wall points.
            ASSERT_FALSE(flown) << "the velocity went back to zero";
            float best = 1e9f;
            size_t leg = 0;
            for (size_t k = 0; k + 1 < path.size(); ++k) {
                const float d = distanceToLeg(bubble->getPosition(), path[k], path[k + 1]);
                if (d < best) best = d, leg = k;
            }
            EXPECT_LT(best, 0.5f) << "frame " << i;
            ++legSeen[leg];
        } else if (!flown) {
            flown = true;
            // The last leg's direction, away from the last wall point.
            EXPECT_NEAR(v.normalized().x, lastLeg.x, 1e-3);
            EXPECT_NEAR(v.normalized().y, lastLeg.y, 1e-3);
            EXPECT_NEAR(v.length(), Battle::kShotSpeed, 1);
        }
    }
    for (size_t k = 0; k < legSeen.size(); ++k) EXPECT_GT(legSeen[k], 0) << "leg " << k;
    EXPECT_TRUE(flown);
    EXPECT_EQ(battle->state, AIMING);
    EXPECT_EQ((RC{bubble->row, bubble->col}), aimed);
}

TEST_F(FlightTest, SwapExchangesTheBubblesAndIsRefusedWithoutANextBubble) {
    open(proto(kBoard, LONG_FIRST, {3, 4, 5}));
    ASSERT_TRUE(startPlaying());
    BLIB* a = battle->current();
    BLIB* b = battle->next();
    battle->onClickSwitch(nullptr);
    EXPECT_EQ(battle->current(), b);
    EXPECT_EQ(battle->next(), a);
    EXPECT_EQ(stage->readyBlibs.front(), b);
    // A second tap while the launcher still moves does nothing.
    battle->onClickSwitch(nullptr);
    EXPECT_EQ(battle->current(), b);
    seconds(0.6);
    EXPECT_FALSE(battle->swapping());
    EXPECT_EQ(b->getPosition(), Battle::S);
    EXPECT_EQ(a->getPosition(), Battle::N);
    close();

    // One bubble in all: no next bubble, and the launcher keeps its bubble.
    open(proto(kBoard, LONG_FIRST, {4}, 1));
    ASSERT_TRUE(startPlaying());
    ASSERT_NE(battle->current(), nullptr);
    EXPECT_EQ(battle->next(), nullptr);
    BLIB* only = battle->current();
    battle->onClickSwitch(nullptr);
    EXPECT_EQ(battle->current(), only);
    EXPECT_FALSE(battle->swapping());
}

TEST_F(FlightTest, AFallingBubbleScoresInTheBinItLandsIn) {
    open(proto(kBoard));
    ASSERT_TRUE(startPlaying());
    struct Case {
        uint8_t value;
        float x;
        size_t bin;
        uint32_t points;
        bool kept;
    };
    // Colours stay, hidden, for the level end; a special bubble scores and goes.
    const Case cases[] = {{3, 310, 2, 500, true}, {2, 60, 0, 100, true}, {8, 430, 3, 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << int(c.value) << " at " << c.x);
        BLIB* b = BLIB::create(800, {0, c.value, 0, 0, 0});
        blib::RefPtr<BLIB> watch(b);
        battle->addChild(b, 2);
        b->setPosition(c.x, 20);
        b->addPhysicsBody();
        b->body->setTag(BLIB::TAG_CLEARED);
        b->body->setCategoryBitmask(2);
        b->body->setCollisionBitmask(2);
        b->body->setContactTestBitmask(2);
        b->body->setGroup(-1);
        b->body->setGravityEnable(true);
        b->body->setVelocity({0, -300});
        battle->fallingIds.insert(b->id);
        const uint32_t before = battle->score;
        seconds(1.5);
        EXPECT_EQ(battle->score - before, c.points);
        EXPECT_EQ(battle->fallingIds.count(b->id), 0u);
        const auto& bin = battle->bins()[c.bin];
        EXPECT_EQ(std::count(bin.begin(), bin.end(), b), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_FALSE(b->isVisible());
            EXPECT_EQ(b->row, 10000);
            EXPECT_EQ(b->body->getWorld(), nullptr);
        } else {
            EXPECT_EQ(b->getParent(), nullptr);
        }
    }
}
