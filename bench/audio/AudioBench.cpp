#include <benchmark/benchmark.h>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"

using blib::AudioEngine;

namespace {
// A headless engine over the fixtures for the length of one benchmark.
struct Headless {
    Headless() {
        blib::FileUtils::getInstance()->setSearchPaths({AUDIO_FIXTURES});
        AudioEngine::init(true);
    }
    ~Headless() { AudioEngine::end(); }
};

// A 0.5 s effect decoded whole, as preload and a first play do.
void BM_DecodeEffect(benchmark::State& state) {
    Headless engine;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioEngine::preload("effect.mp3"));
        AudioEngine::uncache("effect.mp3");
    }
}
BENCHMARK(BM_DecodeEffect)->Unit(benchmark::kMillisecond);

// What a 60 s track would cost if music were decoded whole like an effect.
void BM_DecodeTrackWhole(benchmark::State& state) {
    Headless engine;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioEngine::preload("track.mp3"));
        AudioEngine::uncache("track.mp3");
    }
}
BENCHMARK(BM_DecodeTrackWhole)->Unit(benchmark::kMillisecond);

// What starting the same track as a stream costs headless: opening it for its length.
void BM_StartTrackStreamed(benchmark::State& state) {
    Headless engine;
    for (auto _ : state) {
        AudioEngine::uncache("track.mp3");  // drops the remembered length
        benchmark::DoNotOptimize(AudioEngine::playMusic("track.mp3", false));
    }
}
BENCHMARK(BM_StartTrackStreamed)->Unit(benchmark::kMillisecond);

// One cached effect started and run to its end, 30 frames of update.
void BM_EffectOverItsFrames(benchmark::State& state) {
    Headless engine;
    AudioEngine::preload("effect.mp3");
    AudioEngine::playMusic("track.mp3", true);
    for (auto _ : state) {
        const int id = AudioEngine::play2d("effect.mp3");
        AudioEngine::setFinishCallback(id, [](int, const std::string&) {});
        for (int i = 0; i < 30; ++i) AudioEngine::update(1.0 / 60.0);
    }
}
BENCHMARK(BM_EffectOverItsFrames)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
