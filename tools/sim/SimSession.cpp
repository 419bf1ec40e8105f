/*
 * Sets up the process-wide engine and game state that one headless level runs in, and drives that
 * level by single frames and synthetic touches. The constructor seeds and resets first, then
 * empties the save folder, then creates the singletons and loads the player's data and the level's
 * resources, so a session must exist before a scene is started. The destructor takes the same
 * state down again. Since this state is global, sessions have to follow one another and not
 * overlap.
 */
#include "tools/sim/SimSession.h"

#include <filesystem>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/platform/Clock.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

namespace {
int s_audioClock = 0;  // the scheduler's key for the sound clock
}

SimSession::SimSession(const std::string& dataDir, uint32_t seed) {
    blib::Random::seed(seed);
    blib::Clock::reset();
    blib::Clock::setMode(blib::Clock::Mode::Virtual);
    // A fresh save folder per level: the level reads and writes the player's data.
    std::error_code ec;
    // Errors land in ec and are not looked at, so a folder that does not exist yet raises no
    // exception.
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    // Dropped after the folder is replaced, so no store from an earlier level stays in use with
    // the new save files.
    blib::KeyValueStore::destroyInstance();
    blib::Director* director = blib::Director::getInstance();
    director->setView(&m_view);
    director->setDesignResolutionSize(640, 1136);
    blib::AudioEngine::init(true);
    director->getScheduler()->scheduleUpdate(&s_audioClock, blib::Scheduler::PRIORITY_SYSTEM + 1, false,
                                             [](float dt) { blib::AudioEngine::update(dt); });
    Pages::create_instance();
    Hosts::create_instance();
    Audio::create_instance();
    UserData::create_instance()->loadAll();
    Battle::load();
    // The board is built at once when no scene runs yet; a replay skips the cloud.
    Battle::isRePlay = true;
}

void SimSession::dropKeptResources() {
    blib::SpriteFrameCache::destroyInstance();
    Helper::s_FightAtlas.reset();
}

SimSession::~SimSession() {
    Pages::destory_instance();
    UserData::destory_instance();
    Audio::destory_instance();
    Hosts::destory_instance();
    blib::AudioEngine::end();
    blib::Director::destroyInstance();
    blib::KeyValueStore::destroyInstance();
    Battle::isRePlay = false;
}

void SimSession::frame() { blib::Director::getInstance()->drawFrame(kFrame); }

void SimSession::touch(Battle& battle, int phase, blib::Vec2 at) {
    // The event dispatcher is given world coordinates, while callers think in the level's own
    // layer. All phases share touch id 1, so a began, a moved and an ended call form one gesture.
    const blib::Vec2 world = battle.convertToWorldSpace(at);
    auto* events = blib::Director::getInstance()->getEventDispatcher();
    if (phase == 0) events->dispatchTouchBegan(1, world);
    if (phase == 1) events->dispatchTouchMoved(1, world);
    if (phase == 2) events->dispatchTouchEnded(1, world);
}
