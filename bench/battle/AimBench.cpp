// The aim runs on every touch move: drawDashed on a full 15-row board (scrolled into place, as in play),
// against the same path traced over an empty one row board (the bare step loop, nothing drawn).
#include <benchmark/benchmark.h>

#include "tests/battle/BattleHarness.h"

namespace {
STAGE_PROTO fullBoard(size_t rows) {
    std::vector<std::vector<uint32_t>> grid;
    for (size_t r = 0; r < rows; ++r) grid.push_back(std::vector<uint32_t>(r % 2 ? 10 : 11, 1 + r % 5));
    return BattleHarness::proto(grid);
}

// A shallow aim: it crosses the layer off both walls before it reaches the board's bottom row.
const blib::Vec2 kFinger = Battle::S + blib::Vec2(268, 90);

void BM_DrawDashedFull15Rows(benchmark::State& state) {
    BattleHarness h;
    Battle* battle = h.open(fullBoard(15));
    h.seconds(2);  // the opening scroll lifts the board's bottom to its resting place
    for (auto _ : state) benchmark::DoNotOptimize(battle->drawDashed(Battle::S, kFinger));
    state.counters["wall_points"] = static_cast<double>(battle->aim().bounces.size());
    state.counters["dots"] = static_cast<double>(battle->dots().size());
    h.close();
}

void BM_RayCastSegmentEmptyBoard(benchmark::State& state) {
    BattleHarness h;
    Battle* battle = h.open(BattleHarness::proto({std::vector<uint32_t>(11, 0)}));
    for (auto _ : state) benchmark::DoNotOptimize(battle->tracePath(Battle::S, kFinger));
    h.close();
}
}  // namespace

BENCHMARK(BM_DrawDashedFull15Rows)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayCastSegmentEmptyBoard)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

