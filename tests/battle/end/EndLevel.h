#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Widget.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "game/progress/UserData.h"
#include "game/screens/Home.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"
#include "tests/battle/BattleHarness.h"
#include "tests/support/LevelOnScreen.h"

// A level over a plain scene (so that leaving it goes somewhere), with the player's data, sound, an
// unbuilt home page registered to receive its flags, and the stage in the stage table so that a replay can
// build it again. The level opens as a replay (at once). The level end is driven as the level-end check
// drives it: whenever the level has ended and nothing is in the air, the result is asked for again.
class EndLevel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(BLIB_BINARY_DIR) + "/Resources/base.plist"))
            GTEST_SKIP() << "no built resources";
        beginCase();
    }
    void TearDown() override { endCase(); }

    // A clean start for the next case of a table: the level, its pages and director go, and a new save in
    // a new folder, the random stream and the stage tables are as at the start.
    void fresh() {
        endCase();
        beginCase();
    }

    // What one case starts from: a fresh save in a scratch folder, audio, the seeded random stream and a
    // map of 12 points.
    void beginCase() {
        char pattern[] = "/tmp/blib-end-XXXXXX";
        m_data = mkdtemp(pattern);
        auto* files = blib::FileUtils::getInstance();
        files->setDefaultResourceRoots({BLIB_BINARY_DIR "/Resources"});
        blib::KeyValueStore::destroyInstance();
        files->setWritablePath(m_data + "/");
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(4321);
        ASSERT_TRUE(blib::AudioEngine::init(true));
        Audio::create_instance();
        UserData::create_instance()->loadAll();
        blib::host::AnalyticsLog::clearRecent();
        m_stages = s_stageProtos;
        m_points = s_pointProtos;
        // A map of 12 points; the last index is 11.
        s_pointProtos.assign(12, STAGE_POINT_PROTO{});
    }

    // The level, if one was opened, and everything beginCase made.
    void endCase() {
        if (m_data.empty()) return;
        if (director) {
            Helper::unregEventListener(&levelsOpened, 0);
            Pages::destory_instance();
            blib::Director::destroyInstance();
            blib::SpriteFrameCache::destroyInstance();
            Helper::s_FightAtlas.reset();
        }
        view.reset();
        director = nullptr;
        battle = nullptr;
        Audio::destory_instance();
        blib::AudioEngine::end();
        UserData::destory_instance();
        blib::KeyValueStore::destroyInstance();
        blib::Clock::reset();
        Battle::isRePlay = false;
        s_stageProtos = m_stages;
        s_pointProtos = m_points;
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
        m_data.clear();
    }
    static STAGE_PROTO proto(StageMode mode = MODE_TOPING, std::vector<uint32_t> sends = {1, 2, 3},
                             uint8_t shots = 30) {
        STAGE_PROTO p =
            BattleHarness::proto({{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}, {2, 3, 4, 5, 1, 2, 3, 4, 5, 1}},
                                 LONG_FIRST, std::move(sends), shots);
        p.mode = mode;
        // Out of reach of the bins' points: the tests set the stars themselves.
        p.starScores = {1000000, 2000000, 3000000};
        return p;
    }

    // Opens the level above the plain scene and waits until the player may aim.
    Battle* open(const STAGE_PROTO& p) {
        director = blib::Director::getInstance();
        view = makeView();
        director->setView(view.get());
        director->setDesignResolutionSize(640, 1136);
        director->getScheduler()->scheduleUpdate(&m_audioClock, blib::Scheduler::PRIORITY_SYSTEM + 1, false,
                                                 [](float dt) { blib::AudioEngine::update(dt); });
        crePosTbl();
        Pages::create_instance();
        Battle::load();
        // Without a running scene the board is built at once.
        if (s_stageProtos.size() <= p.id) s_stageProtos.resize(p.id + 1u);
        s_stageProtos[p.id] = p;
        Stage* stage = new Stage(p);
        base = blib::Scene::create();
        base->setSceneName("base");
        director->runWithScene(base);
        frame();
        levelsOpened = 0;
        Helper::regEventListener(
            EVT_PAGE_OPENED,
            [this](blib::EventCustom* e) {
                if (eventValue(e->getUserData()) == PAGE_BATTLE) ++levelsOpened;
            },
            &levelsOpened);
        home = new Home();
        Pages::getInstance()->reg(PAGE_HOME, home);
        home->release();
        Battle::isRePlay = true;
        Pages::getInstance()->pushScene(Battle::scene(stage, true));
        frame();
        battle = blib::test::levelOnScreen();
        if (!battle) return nullptr;
        // A tall board scrolls into view before its objective view shows: the tap is repeated as a player would.
        for (int i = 0; i < 600 && battle->state != AIMING; ++i)
            if (i % 30 == 0)
                tapAt(battle->convertToWorldSpace(blib::Vec2(308, 600)));
            else
                frame();
        return battle->state == AIMING ? battle : nullptr;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            director->drawFrame(1.0 / 60.0);
            view->present();
        }
    }
    void seconds(double s) { frame(static_cast<int>(s * 60 + 0.5)); }

    // One frame at a time until the result has been recorded, at most `limit` seconds.
    bool settle(double limit = 20) {
        for (int i = 0; i < limit * 60 && !battle->resultShown; ++i) {
            if ((battle->state == WON || battle->state == LOST) && battle->canShowResult())
                battle->showResult();
            if (!battle->resultShown) frame();
        }
        return battle->resultShown;
    }
    // Ends the level as the level-end check would and lets it run to its result.
    bool end(BattleState how) {
        battle->state = how;
        battle->showResult();
        return settle();
    }

    void tapAt(blib::Vec2 world) {
        auto* events = director->getEventDispatcher();
        events->dispatchTouchBegan(1, world);
        events->dispatchTouchEnded(1, world);
        frame();
    }
    // A tap on the middle of a widget, where the player sees it.
    void tap(const blib::Node* node) {
        ASSERT_NE(node, nullptr);
        const blib::Size s = node->getContentSize();
        tapAt(node->convertToWorldSpace(blib::Vec2(s.width / 2, s.height / 2)));
    }

    bool isOpen(PAGE_TAG tag) const { return Pages::getInstance()->isOpened(tag); }
    bool isRegistered(PAGE_TAG tag) const { return Pages::getInstance()->isRegistered(tag); }
    template <class T>
    T* page(PAGE_TAG tag) const {
        return dynamic_cast<T*>(Pages::getInstance()->getRegistered(tag));
    }

    int analytics(const std::string& needle) const {
        int n = 0;
        for (const std::string& line : blib::host::AnalyticsLog::recent())
            n += line.find(needle) != std::string::npos;
        return n;
    }
    std::vector<std::string> leaderboard() const {
        std::vector<std::string> lines;
        std::ifstream in(m_data + "/leaderboard.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static UserData* data() { return UserData::getInstance(); }

    virtual std::unique_ptr<blib::View> makeView() {
        return std::make_unique<blib::NullView>(blib::Size(640, 1136));
    }

    blib::Director* director = nullptr;
    std::unique_ptr<blib::View> view;
    blib::Scene* base = nullptr;
    Home* home = nullptr;
    Battle* battle = nullptr;
    int levelsOpened = 0;  // level pages opened, the first included

private:
    std::string m_data;
    std::vector<STAGE_PROTO> m_stages;
    std::vector<STAGE_POINT_PROTO> m_points;
    int m_audioClock = 0;
};
