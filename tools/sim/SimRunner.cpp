#include "tools/sim/SimRunner.h"

#include <cstdlib>
#include <filesystem>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scheduler.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/board/StageProto.h"
#include "game/progress/Hosts.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimSession.h"

using blib::Vec2;

namespace {
constexpr int kStuckFrames = 60 * 30;

}  // namespace

SimRunner::SimRunner(std::string resources) : m_resources(std::move(resources)) {
    // Every level opens a fresh save database and syncs it to disk; in memory (tmpfs) the syncs cost nothing.
    char inMemory[] = "/dev/shm/blib-sim-XXXXXX";
    char onDisk[] = "/tmp/blib-sim-XXXXXX";
    if (const char* dir = mkdtemp(inMemory)) m_data = dir;
    else if (const char* dir = mkdtemp(onDisk)) m_data = dir;
    blib::Clock::setMode(blib::Clock::Mode::Virtual);
    auto* files = blib::FileUtils::getInstance();
    files->setDefaultResourceRoots({m_resources});
    files->setWritablePath(m_data + "/");
    // Nothing is drawn: no picture needs its pixels. Nothing is heard: a sound needs its length only when
    // it plays.
    blib::TextureCache::getInstance()->setDecodeOnFirstNeed(true);
    blib::AudioEngine::setDecodeOnFirstPlay(true);
    // The simulator never talks to a server.
    Net::_netType = 0;
    crePosTbl();
    Stage::loadAllStagePoints();
    Stage::loadAllStageProto();
    m_loaded = !m_data.empty() && s_stageProtos.size() > 1;
}

SimRunner::~SimRunner() {
    SimSession::dropKeptResources();
    std::error_code ec;
    if (!m_data.empty()) std::filesystem::remove_all(m_data, ec);
}

bool SimRunner::hasStage(uint32_t stage) const {
    return stage >= 1 && stage < s_stageProtos.size() && s_stageProtos[stage].id == stage &&
           Stage::isPlayable(static_cast<uint16_t>(stage));
}

SimRunner::Run SimRunner::play(uint32_t stage, uint32_t seed, Bot& bot) {
    Run run;
    if (!hasStage(stage)) return run;
    const SimSession session(m_data, seed);
    blib::Director::getInstance()->runWithScene(Battle::scene(new Stage(s_stageProtos[stage]), true));
    SimSession::frame();
    Battle* battle = Battle::in(blib::Director::getInstance()->getRunningScene());
    const int maxFrames = static_cast<int>(m_maxSeconds / SimSession::kFrame);
    int frames = 0;
    if (battle) {
        bool ended = false;
        int idle = 0;  // frames the level has waited with nothing to fire
        for (; frames < maxFrames; ++frames) {
            battle = Battle::in(blib::Director::getInstance()->getRunningScene());
            if (!battle) break;
            if (battle->state == PREPARING) {
                // The guide and the objective view wait for a touch (a tall board scrolls into view first);
                // a player taps until the ready-go hands over the launcher.
                if (frames % 30 == 0) {
                    SimSession::touch(*battle, 0, Vec2(308, 600));
                    SimSession::touch(*battle, 2, Vec2(308, 600));
                }
            } else if (battle->state == WON || battle->state == LOST) {
                ended = true;
                // The bonus phase still scores; the result page ends the run.
                if (battle->resultShown) break;
            } else if (battle->state == AIMING && battle->busy == 0 && !battle->swapping() && !battle->current()) {
                // Out of bubbles and still not ended: the level is stuck, the run counts as unfinished.
                if (++idle > kStuckFrames) break;
            } else if (battle->state == AIMING && battle->busy == 0 && !battle->swapping() && battle->current()) {
                idle = 0;
                const Vec2 aim = bot.chooseAim(*battle);
                SimSession::touch(*battle, 0, aim);
                SimSession::touch(*battle, 1, aim);
                SimSession::touch(*battle, 2, aim);
                // A refused aim fires nothing: straight up always fires.
                if (battle->state == AIMING) {
                    SimSession::touch(*battle, 0, Vec2(320, 600));
                    SimSession::touch(*battle, 2, Vec2(320, 600));
                }
            }
            SimSession::frame();
        }
        if ((battle = Battle::in(blib::Director::getInstance()->getRunningScene()))) {
            run.ended = ended;
            run.won = battle->state == WON;
            run.score = battle->score;
            run.stars = battle->starCount;
            run.shots = battle->shotsFired;
        }
    }

    return run;
}

SimRunner::Summary SimRunner::playMany(uint32_t stage, uint32_t runs, uint32_t seed, Bot& bot) {
    Summary s;
    s.stage = stage;
    s.runs = runs;
    double score = 0, shots = 0;
    for (uint32_t i = 0; i < runs; ++i) {
        const Run r = play(stage, seed + i, bot);
        if (!r.ended) {
            ++s.unfinished;
            s.unfinishedSeeds.push_back(seed + i);
        }
        if (r.won) ++s.wins;
        s.stars[std::min<uint32_t>(r.stars, 3)] += 1;
        score += r.score;
        shots += r.shots;
    }
    if (runs > 0) {
        s.meanScore = score / runs;
        s.meanShots = shots / runs;
    }
    return s;
}
