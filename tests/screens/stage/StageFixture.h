#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Audio.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/screens/ItemProto.h"
#include "game/screens/PageItem.h"
#include "game/screens/TutorialMgr.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"

inline std::string builtResources() { return std::string(BLIB_BINARY_DIR) + "/Resources"; }

// A headless game without its launch: a running scene, the page registry, a fresh save store in a scratch
// writable folder, the game's sheets, map, stages and item table as built, the tutorial manager, and a
// record of the event-bus events the stage pages fire.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(builtResources() + "/props.cfg"))
            GTEST_SKIP() << "no built resources in " << builtResources();
        char pattern[] = "/tmp/blib-stage-XXXXXX";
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
        // Loaded once for the process: the level keeps pictures of earlier levels in its own caches.
        for (const char* sheet : {"base.plist", "fight.plist"}) ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet));
        Pages::create_instance();
        Hosts::create_instance();
        Audio::create_instance();
        UserData::create_instance()->loadAll();
        TutorialMgr::create_instance();
        crePosTbl();
        Stage::loadAllStagePoints();
        Stage::loadAllStageProto();
        s_itemProtos.clear();
        PageItem::loadAllItemProto();
        blib::host::AnalyticsLog::clearRecent();
        for (int id : {EVT_COINS_CHANGED, EVT_ITEMS_CHANGED, EVT_ITEM_BOUGHT_IN_BATTLE, EVT_ITEM_UNLOCKED,
                       EVT_LIVES_CHANGED, EVT_CLOUD_DONE})
            Helper::regEventListener(id, [this, id](blib::EventCustom* e) {
                events.push_back(std::to_string(id) + ":" + std::to_string(eventValue(e->getUserData())));
            }, this);
    }
    void TearDown() override {
        if (dataDir.empty()) return;
        Helper::unregEventListener(this, 0);
        Pages::destory_instance();
        TutorialMgr::destory_instance();
        UserData::destory_instance();
        Audio::destory_instance();
        Hosts::destory_instance();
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
    void tap(const blib::Vec2& at) {
        auto* d = director->getEventDispatcher();
        d->dispatchTouchBegan(1, at);
        d->dispatchTouchEnded(1, at);
        frames(1);
    }
    // A tap on the middle of `node` as the player sees it.
    void tapOn(const blib::Node* node) {
        const blib::Size s = node->getContentSize();
        tap(node->convertToWorldSpace({s.width / 2, s.height / 2}));
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    int analyticsCount(const std::string& event) const {
        int n = 0;
        for (const std::string& line : blib::host::AnalyticsLog::recent())
            n += line.find("\"" + event + "\"") != std::string::npos;
        return n;
    }
    // Shown on screen: the node and every ancestor visible.
    static bool shown(const blib::Node* node) {
        for (; node; node = node->getParent())
            if (!node->isVisible()) return false;
        return true;
    }
    static bool hasFrame(const blib::Sprite* sprite, const std::string& frame) {
        return sprite && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame() == blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    UserData* data() const { return UserData::getInstance(); }

    blib::NullView nullView{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
    std::string dataDir;
    std::vector<std::string> events;
};
