#pragma once
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/core/Renderer.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "tests/support/TempDir.h"
#include "tests/support/LevelOnScreen.h"

// A level on a headless director (640 × 1136, as the game runs headless), with the built art, entered as a
// replay so that it opens at once. Shared by the tests and the benchmark; tests drive it frame by frame.
class BattleHarness {
public:
    // A stage definition from rows of value codes (0 empty), top row first.
    static STAGE_PROTO proto(const std::vector<std::vector<uint32_t>>& rows, uint32_t firstRowType = LONG_FIRST,
                             std::vector<uint32_t> sends = {1, 2, 3, 4, 5, 1, 2, 3}, uint8_t shots = 30) {
        STAGE_PROTO p;
        p.id = 7;  // past the first stages' finger hints
        p.mode = MODE_TOPING;
        p.firstRowType = firstRowType;
        p.shots = shots;
        p.goal = 5;
        p.background = 1;
        p.starScores = {100, 200, 300};
        for (uint32_t r = 0; r < rows.size(); ++r) {
            std::vector<BLIB_PROTO> row;
            for (uint32_t c = 0; c < rows[r].size(); ++c) row.push_back({0, rows[r][c], r, c, 0});
            p.rows.push_back(row);
        }
        for (uint32_t v : sends) p.sendProtos.push_back({0, v, 0, 0, 0});
        return p;
    }

    // Opens the level; the aim and dock code can be called as soon as this returns.
    Battle* open(const STAGE_PROTO& p) {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(4321);
        auto* files = blib::FileUtils::getInstance();
        files->setDefaultResourceRoots({BLIB_BINARY_DIR "/Resources"});
        m_data.emplace("battle");
        files->setWritablePath(m_data->path() + "/");
        director = blib::Director::getInstance();
        director->setView(&m_view);
        director->setDesignResolutionSize(640, 1136);
        crePosTbl();
        Pages::create_instance();
        Battle::load();
        // Without a running scene the board is built at once.
        stage = new Stage(p);
        Battle::isRePlay = true;
        director->runWithScene(Battle::scene(stage, true));
        frame();
        battle = blib::test::levelOnScreen();
        return battle;
    }

    void close() {
        if (!director) return;
        director = nullptr;
        battle = nullptr;
        Pages::destory_instance();
        blib::Director::destroyInstance();
        blib::SpriteFrameCache::destroyInstance();
        // The fight atlas lives for the process in the game; here its frames went with the cache.
        Helper::s_FightAtlas.reset();
        blib::Clock::reset();
        Battle::isRePlay = false;
        m_data.reset();
    }

    void frame(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) director->drawFrame(dt);
    }
    void seconds(double s, double dt = 1.0 / 60.0) { frame(static_cast<int>(std::lround(s / dt)), dt); }

    // Dismisses the objective view and waits for the ready-go to hand over the launcher.
    // A tall board scrolls into view before its objective view shows, so the tap is repeated as a player would.
    bool startPlaying(double dt = 1.0 / 60.0) {
        const int retap = static_cast<int>(0.5 / dt);
        for (int i = 0; i < 600 && battle->state != AIMING; ++i) {
            if (i % retap == 0) tap(blib::Vec2(308, 600));
            frame(1, dt);
        }
        return battle->state == AIMING;
    }

    // Design-space touches; `at` is in the level layer's space.
    void touch(int phase, blib::Vec2 at) {
        const blib::Vec2 world = battle->convertToWorldSpace(at);
        auto* events = director->getEventDispatcher();
        if (phase == 0) events->dispatchTouchBegan(1, world);
        if (phase == 1) events->dispatchTouchMoved(1, world);
        if (phase == 2) events->dispatchTouchEnded(1, world);
    }
    void tap(blib::Vec2 at) {
        touch(0, at);
        touch(2, at);
    }

    blib::Director* director = nullptr;
    Battle* battle = nullptr;
    Stage* stage = nullptr;

private:
    blib::NullView m_view{{640, 1136}};
    std::optional<blib::test::TempDir> m_data;
};
