// The clear search and the fall search on a full board of 20 rows (210 bubbles), as every docked shot
// and every board movement runs them. Medians over repetitions; the baseline is a bare flood fill over
// the same grid without any of the rules, to show what the rules' bookkeeping costs on top.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "game/board/BLIB.h"
#include "game/board/ClearRules.h"
#include "game/board/FallRules.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"

namespace {

constexpr uint16_t kRows = 20;

// A headless director with every picture a bubble asks for, and a full board of colour bubbles.
class FullBoard {
public:
    // colours: 1 gives one colour everywhere (the shot's group is the whole board), 5 random colours.
    explicit FullBoard(int colours) {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(2024);
        auto* director = blib::Director::getInstance();
        director->setView(&m_view);
        director->setDesignResolutionSize(640, 960);
        director->runWithScene(blib::Scene::create());
        director->drawFrame(1.0 / 60.0);
        crePosTbl();
        addFrames();
        Helper::initFightBlibEffFrames();

        STAGE_PROTO p;
        p.shots = 1;
        stage = std::make_unique<Stage>(p);
        for (uint16_t r = 0; r < kRows; ++r) {
            stage->addRow(r);
            for (uint16_t c = 0; c < stage->grid[r].size(); ++c) {
                const auto v = static_cast<uint32_t>(colours == 1 ? 2 : blib::Random::intRange(1, colours));
                blib::RefPtr<BLIB> b(
                    BLIB::create(static_cast<uint16_t>(stage->nextBlibId++), {0, v, 0, 0, 0}));
                stage->addBlib(r, c, b.get());
                m_owned.push_back(b);
            }
        }
    }
    ~FullBoard() {
        stage.reset();
        m_owned.clear();
        blib::Director::destroyInstance();
        blib::SpriteFrameCache::destroyInstance();
        blib::Clock::reset();
    }
    // Takes a whole row out of the model, cutting everything below it off.
    void cutRow(uint16_t r) {
        std::vector<BLIB*> row;
        for (BLIB* b : stage->grid[r])
            if (b) row.push_back(b);
        stage->clearByList(row);
    }
    size_t bubbles() const { return stage->blibs.size(); }

    std::unique_ptr<Stage> stage;

private:
    static void addFrames() {
        auto* cache = blib::SpriteFrameCache::getInstance();
        blib::RefPtr<blib::Texture2D> tex = blib::Texture2D::createSolid(8, 8, {255, 255, 255, 255});
        auto add = [&](const std::string& name) {
            cache->addSpriteFrame(blib::SpriteFrame::create(tex.get(), blib::Rect(0, 0, 8, 8)), name);
        };
        for (int i = 0; i <= 15; ++i) add("p." + std::to_string(i));
        for (int i = 1; i <= 7; ++i) add("buff." + std::to_string(i));
        add("s_blank");
        add("s_score_ball");
        for (const char* stem : {"e_2_run_", "e_blowup_run_", "e_glass_run_", "e_lead_idle_", "e_flash3_run_",
                                 "e_dye1_run_", "e_dye2_run_", "e_dye3_run_", "e_fireball2_run_",
                                 "e_reflectlight_run_", "e_invisible_run_", "e_transparent_run_"})
            for (int i = 0; i < 10; ++i) add(stem + std::to_string(i));
    }

    blib::NullView m_view{{640, 960}};
    std::vector<blib::RefPtr<BLIB>> m_owned;
};

// The shot is the middle bubble of the bottom row, as if it had just docked there.
void BM_ClearSearch(benchmark::State& state) {
    FullBoard board(static_cast<int>(state.range(0)));
    BLIB* shot = board.stage->grid[kRows - 1][5];
    ClearLevel level;
    size_t cleared = 0;
    for (auto _ : state) {
        ClearResult r = ClearRules::findClear(*board.stage, level, shot, nullptr);
        cleared = r.cleared.size();
        benchmark::DoNotOptimize(r.cleared.data());
    }
    state.counters["bubbles"] = double(board.bubbles());
    state.counters["cleared"] = double(cleared);
}
BENCHMARK(BM_ClearSearch)
    ->ArgName("colours")
    ->Arg(5)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Nothing falls from the full board; with row 10 gone the nine rows under it fall.
void BM_FallSearch(benchmark::State& state) {
    FullBoard board(5);
    if (state.range(0)) board.cutRow(10);
    size_t fell = 0;
    for (auto _ : state) {
        std::vector<BLIB*> out = FallRules::findFall(*board.stage, 0);
        fell = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bubbles"] = double(board.bubbles());
    state.counters["falling"] = double(fell);
}
BENCHMARK(BM_FallSearch)
    ->ArgName("cut")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Baseline: a breadth-first walk of every occupied cell from the top row, with one flag per cell and
// the ring-1 lookup of the grid module, and nothing else.
void BM_BareFloodFillBaseline(benchmark::State& state) {
    FullBoard board(5);
    const auto& grid = board.stage->grid;
    const auto last = static_cast<uint32_t>(grid.size() - 1);
    size_t reached = 0;
    for (auto _ : state) {
        std::vector<std::vector<char>> seen(grid.size());
        for (size_t r = 0; r < grid.size(); ++r) seen[r].assign(grid[r].size(), 0);
        std::vector<RC> queue, ring;
        for (uint16_t c = 0; c < grid[0].size(); ++c) {
            seen[0][c] = 1;
            queue.push_back({0, c});
        }
        for (size_t i = 0; i < queue.size(); ++i) {
            ring.clear();
            findCircleRc(queue[i], 0, last, LONG_FIRST, 1, ring);
            for (const RC& n : ring)
                if (grid[n.row][n.col] && !seen[n.row][n.col]) {
                    seen[n.row][n.col] = 1;
                    queue.push_back(n);
                }
        }
        reached = queue.size();
        benchmark::DoNotOptimize(queue.data());
    }
    state.counters["reached"] = double(reached);
}
BENCHMARK(BM_BareFloodFillBaseline)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
