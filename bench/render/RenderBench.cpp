/*
 * Measures what it costs to draw, present and read back one offscreen frame, for an empty scene
 * and for one with 500 sprites and 10 skeletons. Both cases go through runFrames, which attaches
 * the director to a shared view, builds the scene, draws one untimed frame and then times the
 * rest. The view lives for the whole process, while a completed run tears down the director and
 * the caches, so the next one loads its sheet and skeletons again. A missing view or missing
 * assets skip the benchmark with an error.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/fx/SkeletonData.h"
#include "engine/gallery/GalleryAssets.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

using namespace blib;

namespace {
// One offscreen view for the whole run, as the game has.
SdlView* sharedView() {
    // Runs once, on the first call. A failed creation is remembered too: later calls return null
    // without another try.
    static std::unique_ptr<SdlView> view = [] {
        Clock::setMode(Clock::Mode::Virtual);
        SdlViewOptions o;
        o.headless = true;
        o.frameSize = Size(640, 1136);
        auto v = SdlView::create(o);
        if (!v) std::fprintf(stderr, "no offscreen view: %s\n", SdlView::lastError().c_str());
        return v;
    }();
    return view.get();
}

// A scene of `sprites` sheet sprites (turned, scaled, half of them half transparent) and `skeletons`
// playing skeletons, on the game's frame size.
Scene* buildScene(int sprites, int skeletons) {
    const std::string dir = std::string(BLIB_BINARY_DIR) + "/bench/render/assets/";
    // The asset files are written once per process, but the sheet below is loaded on each call
    // because runFrames destroys the frame cache.
    static bool written = GalleryAssets::writeAll(dir);
    if (!written) return nullptr;
    FileUtils::getInstance()->addSearchPath(dir);
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("g_sheet.plist");
    // A fixed seed gives each run the same positions, angles and scales, so repetitions draw the
    // same scene.
    Random::seed(3);
    Scene* scene = Scene::create();
    const char* frames[] = {GalleryAssets::BALL, GalleryAssets::STAR, GalleryAssets::BUTTON, GalleryAssets::ARROW};
    for (int i = 0; i < sprites; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName(frames[i % 4]);
        s->setPosition(static_cast<float>(Random::intRange(0, 640)), static_cast<float>(Random::intRange(0, 1136)));
        s->setRotation(static_cast<float>(Random::intRange(0, 359)));
        s->setScale(0.5f + Random::uniform01());
        // Opacity follows the picture, since 4 is even: odd indices are always STAR or ARROW, so
        // those are the half transparent ones.
        if (i % 2) s->setOpacity(128);
        scene->addChild(s);
    }
    for (int i = 0; i < skeletons; ++i) {
        auto* sk = SkeletonAnimation::createWithJsonFile("g_skel.json", "g_skel.atlas");
        if (!sk) return nullptr;
        // Five to a row: skeleton 7 stands in column 2 of the second row, at (320, 700).
        sk->setPosition(64.0f + 128 * (i % 5), 300.0f + 400 * (i / 5));
        sk->setAnimation(0, "run", true);
        scene->addChild(sk);
    }
    return scene;
}

void runFrames(benchmark::State& state, int sprites, int skeletons) {
    SdlView* view = sharedView();
    if (!view) {
        state.SkipWithError("no offscreen view");
        return;
    }
    auto* director = Director::getInstance();
    director->setView(view);
    director->setDesignResolutionSize(640, 1136);
    Scene* scene = buildScene(sprites, skeletons);
    if (!scene) {
        state.SkipWithError("no assets");
        return;
    }
    director->runWithScene(scene);
    director->drawFrame(1.0 / 60);  // enter the scene, upload the textures
    std::vector<uint8_t> sink;
    int w = 0, h = 0;
    for (auto _ : state) {
        director->drawFrame(1.0 / 60);
        view->present();
        // Reading the frame back waits for the GPU (llvmpipe here), so that the frame's cost is counted
        // and not only its queueing; the empty frame pays the same read.
        view->sdlRenderer()->readFrame(sink, w, h);
    }
    // Read before the teardown below, and outside the timed loop.
    state.counters["draw_calls"] = view->sdlRenderer()->getDrawCalls();
    // The director, which runs the scene, goes before the caches that the scene's sprites and
    // skeletons were built from.
    Director::destroyInstance();
    SkeletonData::purgeCache();
    SkeletonAtlas::purgeCache();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
}

// With both counts zero the sheet is still loaded and the same loop runs, so the difference
// between the two results is the cost of the scene's content.
void BM_EmptyFrame(benchmark::State& state) { runFrames(state, 0, 0); }
void BM_Frame500Sprites10Skeletons(benchmark::State& state) { runFrames(state, 500, 10); }
}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame500Sprites10Skeletons)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
