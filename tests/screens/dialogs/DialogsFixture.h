#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Audio.h"
#include "game/progress/Hosts.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"

inline std::string builtResources() { return std::string(BLIB_BINARY_DIR) + "/Resources"; }

// A headless game without its launch: a running scene, the page registry, a fresh save store in a
// scratch writable folder, the clock, the sound and the game's sheets when they are built.
class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(builtResources() + "/base.plist"))
            GTEST_SKIP() << "no built resources in " << builtResources();
        char pattern[] = "/tmp/blib-dialogs-XXXXXX";
        dataDir = mkdtemp(pattern);
        auto* files = blib::FileUtils::getInstance();
        files->addSearchPath(builtResources(), true);
        blib::KeyValueStore::destroyInstance();
        files->setWritablePath(dataDir + "/");
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        director = blib::Director::getInstance();
        setUpView();
        director->setDesignResolutionSize(640, 960);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frames(1);
        auto* cache = blib::SpriteFrameCache::getInstance();
        for (const char* sheet : {"base.plist", "fight.plist"}) {
            cache->removeSpriteFramesFromFile(sheet);
            ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet));
        }
        Net::_netType = 1;
        // As the game's main loop does: replies reach the game once per frame, and in a headless run
        // each frame waits for the replies in flight.
        blib::HttpClient::getInstance()->setWaitForReplies(true);
        director->getScheduler()->scheduleUpdate(&httpReplies, blib::Scheduler::PRIORITY_SYSTEM + 2, false,
                                                 [](float) { blib::HttpClient::getInstance()->dispatchCompleted(); });
        Pages::loadingCount = 0;
        ASSERT_TRUE(blib::AudioEngine::init(true));
        director->getScheduler()->scheduleUpdate(&audioClock, blib::Scheduler::PRIORITY_SYSTEM + 1, false,
                                                 [](float dt) { blib::AudioEngine::update(dt); });
        Pages::create_instance();
        Hosts::create_instance();
        Audio::create_instance();
        UserData::create_instance()->loadAll();
        blib::host::AnalyticsLog::clearRecent();
    }
    void TearDown() override {
        if (dataDir.empty()) return;
        Pages::destory_instance();
        UserData::destory_instance();
        Audio::destory_instance();
        Hosts::destory_instance();
        blib::HttpClient::destroyInstance();
        blib::AudioEngine::end();
        blib::Director::destroyInstance();
        tearDownView();
        blib::KeyValueStore::destroyInstance();
        blib::Clock::reset();
        Helper::s_netTip.reset();
        Helper::s_buyTip.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    virtual void setUpView() { director->setView(&nullView); }
    virtual void tearDownView() {}
    virtual void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    // Frames until `done`, for replies of a real server (each frame waits for replies in flight).
    bool framesUntil(const std::function<bool()>& done, int limit = 120) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }
    void tap(const blib::Vec2& at) {
        auto* d = director->getEventDispatcher();
        d->dispatchTouchBegan(1, at);
        d->dispatchTouchEnded(1, at);
        frames(1);
    }

    // The picture tips on the notification node showing `frame` (custom tips are rebuilt each time).
    int tipsShowing(const std::string& frame) const {
        blib::Node* top = director->getNotificationNode();
        blib::SpriteFrame* want = blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        if (!top || !want) return 0;
        int n = 0;
        for (blib::Node* tip : top->getChildren())
            for (blib::Node* c : tip->getChildren())
                if (auto* s = dynamic_cast<blib::Sprite*>(c); s && s->getSpriteFrame() == want) ++n;
        return n;
    }
    // Tips on the notification node (each has its nine-slice frame), the kept ones included.
    size_t tipCount() const {
        blib::Node* top = director->getNotificationNode();
        size_t n = 0;
        if (top)
            for (blib::Node* tip : top->getChildren())
                for (blib::Node* c : tip->getChildren())
                    if (dynamic_cast<blib::Scale9Sprite*>(c)) {
                        ++n;
                        break;
                    }
        return n;
    }
    bool analyticsHas(const std::string& event) const {
        for (const std::string& line : blib::host::AnalyticsLog::recent())
            if (line.find("\"" + event + "\"") != std::string::npos) return true;
        return false;
    }
    UserData* data() const { return UserData::getInstance(); }

    blib::NullView nullView{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
    std::string dataDir;
    int httpReplies = 0;
    int audioClock = 0;
};
