/*
 * Stands up the engine for board tests: virtual time, a fixed random seed, a running scene and a
 * cache of named sprite frames. SetUp builds these on shared singletons and TearDown destroys
 * them, so each test starts with a new director and cache. Tests then step time with frame or
 * seconds, build input with row and sends, and check pictures with shows.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"

// A headless director with a running scene, and every bubble picture as a tiny frame of its own name so
// that tests can tell which picture went where. The chain link is 700 units long, longer than the board.
class BoardFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 1234;

    // The order counts: the clock and seed are fixed before the director is fetched, and the
    // frames are in the cache before initFightBlibEffFrames runs.
    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(kSeed);
        director = blib::Director::getInstance();
        director->setView(&view);
        director->setDesignResolutionSize(640, 960);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frame();
        crePosTbl();
        addFrames();
        Helper::initFightBlibEffFrames();
    }
    void TearDown() override {
        blib::Director::destroyInstance();
        blib::SpriteFrameCache::destroyInstance();
        blib::Clock::reset();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }
    // Rounds to the nearest whole frame: 0.26 s is 15.6 frames, and adding 0.5 before the cut
    // gives 16.
    void seconds(float s) { frame(static_cast<int>(s * 60 + 0.5f)); }

    static void addFrames() {
        auto* cache = blib::SpriteFrameCache::getInstance();
        blib::RefPtr<blib::Texture2D> tex = blib::Texture2D::createSolid(8, 8, {255, 255, 255, 255});
        auto add = [&](const std::string& name, float w = 8, float h = 8) {
            cache->addSpriteFrame(blib::SpriteFrame::create(tex.get(), blib::Rect(0, 0, w, h)), name);
        };
        for (int i = 0; i <= 15; ++i) add("p." + std::to_string(i));
        for (int i = 1; i <= 7; ++i) add("buff." + std::to_string(i));
        // Has to follow the loop, which has already used this name for an 8 by 8 frame.
        add("buff.4", 700, 8);
        add("s_blank");
        add("s_score_ball");
        const std::vector<std::pair<std::string, int>> sequences = {
            {"e_2_run_", 6},          {"e_blowup_run_", 7}, {"e_dye1_run_", 6},
            {"e_dye2_run_", 17},      {"e_dye3_run_", 9},   {"e_fireball_atk_", 4},
            {"e_fireball2_run_", 4},  {"e_flash3_run_", 3}, {"e_glass_run_", 8},
            {"e_invisible_run_", 7},  {"e_lead_idle_", 5},  {"e_reflectlight_run_", 6},
            {"e_transparent_run_", 6}};
        for (const auto& [stem, n] : sequences)
            for (int i = 0; i < n; ++i) add(stem + std::to_string(i));
    }
    // Whether the sprite shows the frame of that name.
    static bool shows(const blib::Sprite* s, const std::string& name) {
        // Compares frame pointers, since nearly all the frames share one texture and one
        // rectangle. A null sprite or one without a frame shows nothing.
        return s && s->getSpriteFrame() &&
               s->getSpriteFrame() == blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // A row definition of the given values, columns in order.
    static std::vector<BLIB_PROTO> row(uint32_t r, std::vector<uint32_t> values,
                                       std::vector<uint32_t> buffs = {}) {
        std::vector<BLIB_PROTO> out;
        // Columns run from 0 without gaps, and missing buffs become 0: row(3, {2, 5}, {1}) gives
        // value 2 with buff 1 at column 0, then value 5 with buff 0 at column 1.
        for (uint32_t c = 0; c < values.size(); ++c)
            out.push_back({0, values[c], r, c, c < buffs.size() ? buffs[c] : 0});
        return out;
    }
    static std::vector<BLIB_PROTO> sends(std::vector<uint32_t> values) {
        std::vector<BLIB_PROTO> out;
        for (uint32_t v : values) out.push_back({0, v, 0, 0, 0});
        return out;
    }

    // Passed to the director by address, so it must outlive it; TearDown destroys the director
    // while the members still exist.
    blib::NullView view{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
};
