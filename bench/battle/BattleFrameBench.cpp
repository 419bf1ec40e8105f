// One frame of a level as the game runs it headless (actions, schedules, physics, the frame's bookkeeping;
// no pixels): a full board while aiming, and the frames after a cut sends fifty bubbles falling, against a
// frame of an empty scene measured in the same run.
#include <benchmark/benchmark.h>

#include "engine/core/Scene.h"
#include "tests/battle/BattleHarness.h"

namespace {
constexpr int kFallFrames = 60;

STAGE_PROTO fullBoard(size_t rows) {
    std::vector<std::vector<uint32_t>> grid;
    for (size_t r = 0; r < rows; ++r) grid.push_back(std::vector<uint32_t>(r % 2 ? 10 : 11, 1 + r % 5));
    return BattleHarness::proto(grid);
}

void BM_EmptySceneFrame(benchmark::State& state) {
    BattleHarness h;
    h.open(BattleHarness::proto({std::vector<uint32_t>(11, 0)}));
    h.director->replaceScene(blib::Scene::create());
    h.frame(2);
    for (auto _ : state) h.frame();
    h.close();
}

void BM_LevelFrameAimingFull15Rows(benchmark::State& state) {
    BattleHarness h;
    h.open(fullBoard(15));
    if (!h.startPlaying()) state.SkipWithError("the level never handed over the launcher");
    h.seconds(1);
    for (auto _ : state) h.frame();
    state.counters["bubbles"] = static_cast<double>(h.stage->blibs.size());
    h.close();
}

// Fifty bubbles of the bottom rows cut loose at once, then kFallFrames frames of their fall; the time is
// per frame.
void BM_LevelFrameFiftyFalling(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BattleHarness h;
        h.open(fullBoard(15));
        h.startPlaying();
        h.seconds(1);
        std::vector<BLIB*> loose;
        for (size_t r = h.stage->grid.size(); r-- > 0 && loose.size() < 50;)
            for (BLIB* b : h.stage->grid[r])
                if (b && loose.size() < 50) loose.push_back(b);
        for (BLIB* b : loose) h.battle->fallingIds.insert(b->id);
        h.battle->clearBlibs(loose);
        h.battle->blibFall(loose, nullptr);
        state.ResumeTiming();
        h.frame(kFallFrames);
        state.PauseTiming();
        h.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFallFrames);
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations() * kFallFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_EmptySceneFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameAimingFull15Rows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameFiftyFalling)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
