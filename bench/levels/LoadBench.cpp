// Launch cost of the map and stage tables: reading "waypoints.cfg" and every "%u.stage" of the built
// Resources through the engine's file utilities, as the launch sequence does.
#include "engine/platform/FileUtils.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"

#include <benchmark/benchmark.h>
#include <msgpack.h>

namespace {

void setResources() { blib::FileUtils::getInstance()->setSearchPaths({std::string(BLIB_BINARY_DIR) + "/Resources"}); }

void BM_LoadMapAndStages(benchmark::State& state) {
    setResources();
    for (auto _ : state) {
        Stage::loadAllStagePoints();
        Stage::loadAllStageProto();
        benchmark::DoNotOptimize(s_stageProtos.data());
    }
    state.counters["stages"] = double(s_stageProtos.size() - 1);
}
BENCHMARK(BM_LoadMapAndStages)->Unit(benchmark::kMicrosecond);

// The parsing alone, from bytes already in memory: the largest shipped stage.
void BM_ReadOneStage(benchmark::State& state) {
    setResources();
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile("39.stage");
    for (auto _ : state) {
        STAGE_PROTO p;
        std::string why;
        benchmark::DoNotOptimize(readStageProto(bytes.data(), bytes.size(), p, why));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadOneStage)->Unit(benchmark::kMicrosecond);

// Baseline for the one above: the library's unpacking of the same payload alone, without the loader's
// size check and record filling.
void BM_UnpackOnlyBaseline(benchmark::State& state) {
    setResources();
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile("39.stage");
    for (auto _ : state) {
        msgpack_zone zone;
        msgpack_zone_init(&zone, 2048);
        msgpack_object root;
        size_t off = 0;
        benchmark::DoNotOptimize(msgpack_unpack(reinterpret_cast<const char*>(bytes.data()) + 12, bytes.size() - 12,
                                                &off, &zone, &root));
        msgpack_zone_destroy(&zone);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_UnpackOnlyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
