// The rolling counter redraws its label every frame: the cost of one redraw, with glyphs reused (same
// length) against a label built afresh each time (what reuse saves).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "game/ui/LabelNum.h"

namespace {
// Registers the digit and dot pictures, all cut from one solid texture. The default member
// initializers run before the constructor body, so director and view are ready there. The retain
// has no matching release, so the texture stays for the whole process.
struct Frames {
    Frames() {
        director->setView(&view);
        auto* cache = blib::SpriteFrameCache::getInstance();
        blib::Texture2D* t = blib::Texture2D::createSolid(24, 32, blib::Color4B{});
        t->retain();
        for (char d = '0'; d <= '9'; ++d)
            cache->addSpriteFrame(blib::SpriteFrame::create(t, blib::Rect(0, 0, 24, 32)),
                                  std::string("f1_") + d);
        cache->addSpriteFrame(blib::SpriteFrame::create(t, blib::Rect(0, 0, 8, 8)), "ff_dot");
    }
    blib::NullView view{{640, 960}};
    blib::Director* director = blib::Director::getInstance();
};

// Built on the first call and shared by both benchmarks.
Frames& frames() {
    static Frames f;
    return f;
}

void BM_LabelNumRedrawReused(benchmark::State& state) {
    frames();
    LabelNum* label = LabelNum::create("1000000");
    label->retain();
    unsigned n = 1000000;
    for (auto _ : state) {
        // The text keeps its seven digits until n reaches 10000000, after 9000000 iterations, so
        // the length stays the same up to then.
        label->setString(std::to_string(++n));
        label->updateContent();
        benchmark::DoNotOptimize(label->getContentSize());
    }
    label->release();
}
BENCHMARK(BM_LabelNumRedrawReused);

void BM_LabelNumBuiltAfresh(benchmark::State& state) {
    frames();
    unsigned n = 1000000;
    for (auto _ : state) {
        LabelNum* label = LabelNum::create(std::to_string(++n));
        label->retain();
        benchmark::DoNotOptimize(label->getContentSize());
        label->release();
        // The pause keeps the drain out of the measured time; draining on each iteration stops
        // finished labels from piling up in the pool.
        state.PauseTiming();
        blib::Director::getInstance()->drawFrame(1.0 / 60.0);  // drains the pool
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LabelNumBuiltAfresh);
}  // namespace

BENCHMARK_MAIN();
