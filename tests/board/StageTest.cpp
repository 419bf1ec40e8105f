#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/physics/PhysicsBody.h"
#include "tests/board/BoardFixture.h"

namespace {

// The model under test, with the board bubbles it created released at the end (the level would own them).
struct Built {
    std::unique_ptr<Stage> stage;
    std::vector<BLIB*> extra;  // bubbles a test took out of the model
    int readyEvents = 0;
    ~Built() {
        if (!stage) return;
        std::set<BLIB*> all(extra.begin(), extra.end());
        for (auto& [id, b] : stage->blibs) all.insert(b);
        // The launcher's bubbles are released by the model itself.
        Helper::unregEventListener(this, 0);
        for (BLIB* b : all) b->release();
    }
    Stage* operator->() const { return stage.get(); }
};

class StageTest : public BoardFixture {
protected:
    static STAGE_PROTO proto(StageMode mode, std::vector<std::vector<BLIB_PROTO>> rows,
                             std::vector<BLIB_PROTO> send, uint8_t shots = 10) {
        STAGE_PROTO p;
        p.id = 1;
        p.mode = mode;
        p.rows = std::move(rows);
        p.sendProtos = std::move(send);
        p.shots = shots;
        p.goal = 3;
        return p;
    }
    // Builds the model and runs frames until it says it is ready.
    void build(Built& b, const STAGE_PROTO& p) {
        Helper::regEventListener(
            11, [&b](blib::EventCustom*) { ++b.readyEvents; }, &b);
        b.stage = std::make_unique<Stage>(p);
        for (int i = 0; i < 600 && b.readyEvents == 0; ++i) frame();
        ASSERT_EQ(b.readyEvents, 1) << "event 11 never came";
    }
    static std::vector<uint8_t> values(const std::list<BLIB*>& l) {
        std::vector<uint8_t> out;
        for (BLIB* b : l) out.push_back(b->value);
        return out;
    }
};

TEST_F(StageTest, RowsAreBuiltOneStepApartAndEventElevenEndsTheBuild) {
    Built b;
    Helper::regEventListener(
        11, [&b](blib::EventCustom*) { ++b.readyEvents; }, &b);
    b.stage = std::make_unique<Stage>(
        proto(MODE_TOPING, {row(0, {1, 2, 0}), row(1, {3}), row(2, {4, 5})}, sends({1, 2, 3})));
    EXPECT_TRUE(b->grid.empty());
    frame();
    EXPECT_EQ(b->grid.size(), 1u);
    seconds(0.1f);
    EXPECT_EQ(b->grid.size(), 2u);
    EXPECT_EQ(b.readyEvents, 0);
    seconds(0.25f);
    EXPECT_EQ(b->grid.size(), 3u);
    EXPECT_EQ(b.readyEvents, 1);
    // Short definitions still give full rows of the grid's stagger.
    EXPECT_EQ(b->grid[0].size(), 11u);
    EXPECT_EQ(b->grid[1].size(), 10u);
    EXPECT_EQ(b->grid[0][2], nullptr);
    // Ids in creation order, every bubble named by the cell it sits in.
    EXPECT_EQ(b->grid[0][0]->id, 0);
    EXPECT_EQ(b->grid[2][1]->id, 4);
    EXPECT_EQ(b->grid[2][1]->row, 2);
    EXPECT_EQ(b->grid[2][1]->col, 1);
    EXPECT_EQ(b->blibs.size(), 5u);
    EXPECT_EQ(b->nextBlibId, 8u);

    // A definition whose column field disagrees with its place still names the cell it fills, so that
    // clearing it empties that cell.
    STAGE_PROTO odd = proto(MODE_TOPING, {{{0, 1, 0, 7, 0}, {0, 2, 0, 7, 0}}}, sends({1}));
    Built c;
    build(c, odd);
    BLIB* second = c->grid[0][1];
    EXPECT_EQ(second->col, 1);
    c.extra = {second};
    c->clearByList({second});
    EXPECT_EQ(c->grid[0][1], nullptr);
    EXPECT_NE(c->grid[0][0], nullptr);
    for (uint8_t v = 1; v <= 5; ++v) EXPECT_EQ(b->colorRefs[v], 1) << int(v);
}

TEST_F(StageTest, ShuffleKeepsColourThreeAndSwapsWholePairs) {
    std::set<std::vector<int>> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        blib::Random::seed(seed);
        STAGE_PROTO p = proto(MODE_TOPING, {row(0, {1, 2, 3, 4, 5})}, sends({1}));
        p.shuffleColor = 1;
        Built b;
        build(b, p);
        const auto& c = b->colors;
        ASSERT_EQ(c[2], 3) << "seed " << seed;
        EXPECT_TRUE((c[0] == 1 && c[4] == 5) || (c[0] == 5 && c[4] == 1)) << "seed " << seed;
        EXPECT_TRUE((c[1] == 2 && c[3] == 4) || (c[1] == 4 && c[3] == 2)) << "seed " << seed;
        // Board and launcher bubbles of file colour v show colors[v - 1].
        for (int v = 1; v <= 5; ++v) EXPECT_EQ(b->grid[0][v - 1]->value, c[v - 1]);
        EXPECT_EQ(b->readyBlibs.front()->value, c[0]);
        seen.insert(std::vector<int>(c.begin(), c.end()));
    }
    EXPECT_EQ(seen.size(), 4u) << "every outcome of the two pairs should turn up";

    Built plain;
    build(plain, proto(MODE_TOPING, {row(0, {1})}, sends({1})));
    EXPECT_EQ(plain->colors, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(StageTest, RandomValueOnABoardOfOneColour) {
    Built b;
    build(b, proto(MODE_TOPING, {row(0, {4, 4, 4})}, sends({4})));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b->randomValue(0), 4);

    // No candidate: (first draw mod 5) + 1, the second draw never made.
    blib::Random::seed(77);
    long r1 = blib::Random::lrand(), r2 = blib::Random::lrand();
    blib::Random::seed(77);
    EXPECT_EQ(b->randomValue(4), r1 % 5 + 1);
    EXPECT_EQ(blib::Random::lrand(), r2);
    // With candidates both draws are made, the first one thrown away.
    blib::Random::seed(77);
    b->randomValue(0);
    long r3 = blib::Random::lrand();
    blib::Random::seed(77);
    blib::Random::lrand();
    blib::Random::lrand();
    EXPECT_EQ(r3, blib::Random::lrand());

    std::set<uint8_t> excluded;
    for (int i = 0; i < 300; ++i) excluded.insert(b->randomValue(4));
    EXPECT_EQ(excluded, (std::set<uint8_t>{1, 2, 3, 4, 5}));
}

struct LauncherCase {
    const char* name;
    std::vector<uint32_t> send;
    uint8_t shots;
    size_t ready, waiting;
    uint8_t leftCount;
};

TEST_F(StageTest, StartingLauncher) {
    const LauncherCase cases[] = {
        {"three definitions", {1, 2, 3}, 10, 2, 1, 3},
        {"one definition", {2}, 10, 1, 0, 1},
        {"none, unlimited shots", {}, 0, 2, 0, 99},
        {"three definitions, unlimited shots", {1, 2, 3}, 0, 2, 3, 99},
        {"none, limited shots", {}, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        build(b, proto(MODE_TOPING, {row(0, {1, 2, 3})}, sends(c.send), c.shots));
        EXPECT_EQ(b->readyBlibs.size(), c.ready);
        EXPECT_EQ(b->waitBlibs.size(), c.waiting);
        EXPECT_EQ(b->getLeftWaitCnt(), c.leftCount);
        for (BLIB* r : b->readyBlibs) EXPECT_TRUE(r->value >= 1 && r->value <= 3) << "colours of the board";
    }
    // Defined launcher bubbles come in firing order.
    Built b;
    build(b, proto(MODE_TOPING, {row(0, {1, 2, 3})}, sends({3, 1, 2})));
    EXPECT_EQ(values(b->readyBlibs), (std::vector<uint8_t>{3, 1}));
    EXPECT_EQ(values(b->waitBlibs), (std::vector<uint8_t>{2}));
}

struct ModeCase {
    StageMode mode;
    uint8_t topCount, rescueLeft;
};

TEST_F(StageTest, ModeCountersWithAnEmptyTopCell) {
    // Row 0 has four definitions, one of them an empty cell; goal is 3.
    const ModeCase cases[] = {
        {MODE_TIMING, 3, 0},
        {MODE_DOWNING, 3, 0},
        {MODE_TOPING, 3, 0},  // the goal: a gap in row 0 is no top bubble cleared
        {MODE_SAVING, 0, 3},  // the empty cell must not wrap the unused counter round to 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Built b;
        build(b, proto(c.mode, {row(0, {1, 0, 2, 7}), row(1, {0, 3})}, sends({1})));
        EXPECT_EQ(b->topCount, c.topCount);
        EXPECT_EQ(b->rescueLeft, c.rescueLeft);
        EXPECT_EQ(b->rescued, 0);

        // A bubble docked into row 0 counts in every mode.
        BLIB* shot = BLIB::create(500, {0, 2, 0, 0, 0});
        shot->retain();
        b->addBlib(0, 1, shot);
        EXPECT_EQ(b->topCount, c.topCount + 1);
        EXPECT_EQ(b->getBlib(0, 1), shot);
        EXPECT_EQ(b->getBlib(uint16_t(500)), shot);
        EXPECT_EQ(b->colorRefs[2], 2);
    }
}

TEST_F(StageTest, AddBlibGrowsTheGridAndKeepsAnExistingId) {
    Built b;
    build(b, proto(MODE_TOPING, {row(0, {1})}, sends({1})));
    BLIB* deep = BLIB::create(0, {0, 5, 0, 0, 0});  // the same id as the bubble in (0, 0)
    deep->retain();
    b.extra.push_back(deep);
    b->addBlib(4, 9, deep);
    ASSERT_EQ(b->grid.size(), 5u);
    EXPECT_EQ(b->grid[3].size(), 10u);
    EXPECT_EQ(b->grid[4].size(), 11u);
    EXPECT_EQ(deep->row, 4);
    EXPECT_EQ(deep->col, 9);
    EXPECT_EQ(b->getBlib(uint16_t(0)), b->grid[0][0]) << "an existing entry is kept";
    EXPECT_EQ(b->getBlib(uint16_t(42)), nullptr);
}

TEST_F(StageTest, ClearByListForgetsEverythingAboutTheBubble) {
    STAGE_PROTO p =
        proto(MODE_SAVING, {row(0, {7, 13, 15, 1}, {0, 0, 0, BUFF_ANCHOR}), row(1, {1, 16})}, sends({1}));
    Built b;
    build(b, p);
    for (auto& [id, blib] : b->blibs) blib->setBuff(blib->proto.buff);
    EXPECT_EQ(b->changeIds, (std::set<uint32_t>{1}));
    EXPECT_EQ(b->rollIds, (std::set<uint32_t>{2, 5}));
    EXPECT_EQ(b->anchorIds, (std::set<uint32_t>{3}));
    EXPECT_EQ(b->topCount, 0);

    std::vector<BLIB*> list = {b->grid[0][0], b->grid[0][1], b->grid[0][2], b->grid[0][3], b->grid[1][1]};
    b.extra = list;
    b->clearByList(list);
    for (BLIB* x : list) EXPECT_EQ(x->body->getTag(), BLIB::TAG_CLEARED);
    EXPECT_EQ(b->rescueLeft, 2);
    EXPECT_EQ(b->topCount, 0) << "never below 0";
    EXPECT_TRUE(b->changeIds.empty());
    EXPECT_TRUE(b->rollIds.empty());
    EXPECT_TRUE(b->anchorIds.empty());
    // Only the colour-1 bubble of row 1 is left to count.
    for (int v = 0; v < 20; ++v) EXPECT_EQ(b->colorRefs[v], v == 1 ? 1 : 0) << v;
    EXPECT_EQ(b->blibs.size(), 1u);
    EXPECT_EQ(b->grid[0][0], nullptr);
    EXPECT_EQ(b->grid[1][1], nullptr);
    EXPECT_NE(b->grid[1][0], nullptr);

    // Counters clamp at 0, and a bubble whose row is off the board (held in a bin) touches no cell.
    list[0]->row = 10000;
    b->clearByList({list[0]});
    EXPECT_EQ(b->colorRefs[7], 0);
    EXPECT_EQ(b->rescueLeft, 1);
}

TEST_F(StageTest, ClearOverRows) {
    Built b;
    build(b, proto(MODE_TOPING,
                   {row(0, {1}), row(1, {0}), row(2, {0, 2}), row(3, {0}), row(4, {0}), row(5, {0})},
                   sends({1})));
    ASSERT_EQ(b->grid.size(), 6u);
    b->clearOverRows();
    EXPECT_EQ(b->grid.size(), 3u);
    std::vector<BLIB*> all = {b->grid[0][0], b->grid[2][1]};
    b.extra = all;
    b->clearByList(all);
    b->clearOverRows();
    EXPECT_EQ(b->grid.size(), 1u) << "row 0 stays";
}

TEST_F(StageTest, OnlyReleaseColorRefRecoloursEveryReadyBubble) {
    // Board: one bubble of colour 1, two of colour 2. Launcher: 1, 1 ready, 1, 1 waiting.
    auto p = proto(MODE_TOPING, {row(0, {1, 2, 2})}, sends({1, 1, 1, 1}));
    {
        SCOPED_TRACE("clearByList");
        Built b;
        build(b, p);
        std::vector<BLIB*> last = {b->grid[0][0]};
        b.extra = last;
        b->clearByList(last);
        EXPECT_EQ(b->colorRefs[1], 0);
        EXPECT_EQ(values(b->readyBlibs), (std::vector<uint8_t>{1, 1}));
        EXPECT_EQ(values(b->waitBlibs), (std::vector<uint8_t>{1, 1}));

        // Handing over looks only at the one bubble it hands over or reports.
        BLIB *front = nullptr, *added = nullptr;
        BLIB* fired = b->readyBlibs.front();
        b->readyBlibs.pop_front();
        b.extra.push_back(fired);
        b->changeWaitToReady(front, added);
        EXPECT_EQ(front, b->readyBlibs.front());
        EXPECT_EQ(front->value, 2);
        EXPECT_EQ(added, b->readyBlibs.back());
        EXPECT_EQ(added->value, 2);
        EXPECT_EQ(values(b->waitBlibs), (std::vector<uint8_t>{1}));
    }
    {
        SCOPED_TRACE("releaseColorRef");
        Built b;
        build(b, p);
        // Dyeing turned the colour-1 bubble into 2: the new value is counted first.
        BLIB* dyed = b->grid[0][0];
        ++b->colorRefs[2];
        dyed->setValue(2);
        b->releaseColorRef(1);
        EXPECT_EQ(b->colorRefs[1], 0);
        EXPECT_EQ(values(b->readyBlibs), (std::vector<uint8_t>{2, 2}));
        EXPECT_EQ(values(b->waitBlibs), (std::vector<uint8_t>{1, 1})) << "waiting bubbles are left alone";
        // While the colour is still on the board nothing changes.
        b->releaseColorRef(2);
        EXPECT_EQ(values(b->readyBlibs), (std::vector<uint8_t>{2, 2}));
    }
}

TEST_F(StageTest, LauncherOperations) {
    Built b;
    build(b, proto(MODE_TOPING, {row(0, {1, 2, 3})}, sends({1, 2, 3, 1})));
    BLIB* first = b->readyBlibs.front();
    b->switchReadyBlib();
    EXPECT_EQ(b->readyBlibs.back(), first);
    b->switchReadyBlib();
    EXPECT_EQ(b->readyBlibs.front(), first);
    EXPECT_EQ(b->getLeftWaitCnt(), 4);

    b->addMoreSendBlib(3);
    EXPECT_EQ(b->readyBlibs.size(), 2u);
    EXPECT_EQ(b->waitBlibs.size(), 5u);
    EXPECT_EQ(b->getLeftWaitCnt(), 7);

    // The launcher bubble on screen is detached when handed out; each handed-out bubble carries one
    // reference for the taker.
    blib::RefPtr<blib::Node> layer = blib::Node::create();
    layer->addChild(first);
    std::vector<BLIB*> out;
    b->getLeftSendBlibs(out);
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_TRUE(b->readyBlibs.empty());
    EXPECT_TRUE(b->waitBlibs.empty());
    EXPECT_EQ(b->getLeftWaitCnt(), 0);
    // The second ready bubble never joined a layer: the model's reference is the one it hands out, so
    // each bubble is released once here (through `extra`) and the first also by its layer.
    b.extra = out;
    first->release();

    BLIB *front = reinterpret_cast<BLIB*>(1), *added = reinterpret_cast<BLIB*>(1);
    b->changeWaitToReady(front, added);
    EXPECT_EQ(front, nullptr) << "no ready bubble left: nothing to report";
    EXPECT_EQ(added, nullptr);
    b->addMoreSendBlib(0);
    EXPECT_TRUE(b->readyBlibs.empty());
}

TEST_F(StageTest, ClearAllEmptiesTheBoard) {
    Built b;
    build(b, proto(MODE_TOPING, {row(0, {1, 2}), row(1, {3})}, sends({1})));
    blib::RefPtr<blib::Node> board = blib::Node::create();
    std::vector<BLIB*> onBoard;
    for (auto& [id, blib] : b->blibs) {
        board->addChild(blib);
        onBoard.push_back(blib);
    }
    b.extra = onBoard;
    b->clearAll();
    EXPECT_EQ(board->getChildrenCount(), 0u);
    EXPECT_TRUE(b->blibs.empty());
    EXPECT_TRUE(b->grid.empty());
    for (int16_t n : b->colorRefs) EXPECT_EQ(n, 0);
    EXPECT_EQ(b->readyBlibs.size(), 1u) << "the launcher is not the board";
}

TEST_F(StageTest, CreateCopiesTheTableEntryAndAStageGoneEarlyStopsBuilding) {
    s_stageProtos = {STAGE_PROTO{}, proto(MODE_TIMING, {row(0, {1, 2})}, sends({1}))};
    EXPECT_EQ(Stage::create(2), nullptr);
    {
        std::unique_ptr<Stage> s(Stage::create(1));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->proto, s_stageProtos[1]);
        s_stageProtos.clear();
    }
    // The build's remaining steps must not run on the deleted model.
    frame(30);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

}  // namespace
