#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/progress/UserData.h"
#include "game/screens/ItemProto.h"
#include "game/screens/PageItem.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"
#include "tests/battle/BattleHarness.h"
#include "tests/support/LevelOnScreen.h"

// A level with the player's data behind it: a fresh save store in a scratch folder, the built item table,
// and a level opened on a headless director of any design size. By default it opens as a replay (at
// once); `viaCloud` makes it wait for the stage entry's cloud as the game does, so that a test can hand it
// the pre-level items first.
class ItemsLevel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(BLIB_BINARY_DIR) + "/Resources/props.cfg"))
            GTEST_SKIP() << "no built resources";
        beginCase();
    }
    void TearDown() override { endCase(); }

    // A clean start for the next case of a table: the level goes, and a new save in a new folder, the item
    // table and the seeded random stream are as at the start.
    void fresh() {
        endCase();
        beginCase();
    }

    void beginCase() {
        char pattern[] = "/tmp/blib-items-XXXXXX";
        m_data = mkdtemp(pattern);
        auto* files = blib::FileUtils::getInstance();
        files->setDefaultResourceRoots({BLIB_BINARY_DIR "/Resources"});
        blib::KeyValueStore::destroyInstance();
        files->setWritablePath(m_data + "/");
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Random::seed(4321);
        UserData::create_instance()->loadAll();
        s_itemProtos.clear();
        PageItem::loadAllItemProto();
        blib::host::AnalyticsLog::clearRecent();
    }

    // The level, if one was opened, and everything beginCase made.
    void endCase() {
        if (m_data.empty()) return;
        if (director) {
            Pages::destory_instance();
            blib::Director::destroyInstance();
            blib::SpriteFrameCache::destroyInstance();
            Helper::s_FightAtlas.reset();
        }
        view.reset();
        director = nullptr;
        battle = nullptr;
        stage = nullptr;
        UserData::destory_instance();
        blib::KeyValueStore::destroyInstance();
        blib::Clock::reset();
        Battle::isRePlay = false;
        Helper::s_buyTip.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
        m_data.clear();
    }

    // `beforeLevel` runs once the page registry exists, before the level's scene is entered.
    Battle* open(const STAGE_PROTO& p, blib::Size design = {640, 1136}, bool viaCloud = false,
                 const std::function<void()>& beforeLevel = nullptr) {
        director = blib::Director::getInstance();
        view = makeView(design);
        director->setView(view.get());
        director->setDesignResolutionSize(design.width, design.height);
        crePosTbl();
        Pages::create_instance();
        Battle::load();
        if (beforeLevel) beforeLevel();
        stage = new Stage(p);
        Battle::isRePlay = !viaCloud;
        director->runWithScene(Battle::scene(stage, true));
        frame();
        battle = blib::test::levelOnScreen();
        return battle;
    }

    static STAGE_PROTO proto(StageMode mode = MODE_TOPING) {
        STAGE_PROTO p = BattleHarness::proto({{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}, {2, 3, 4, 5, 1, 2, 3, 4, 5, 1}});
        p.mode = mode;
        return p;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            director->drawFrame(1.0 / 60.0);
            view->present();
        }
    }
    void seconds(double s) { frame(static_cast<int>(s * 60 + 0.5)); }

    // Dismisses the objective view and waits for the ready-go to hand over the launcher.
    bool startPlaying() {
        tapAt(battle->convertToWorldSpace(blib::Vec2(308, 600)));
        for (int i = 0; i < 600 && battle->state != AIMING; ++i) frame();
        return battle->state == AIMING;
    }
    void tapAt(blib::Vec2 world) {
        auto* events = director->getEventDispatcher();
        events->dispatchTouchBegan(1, world);
        events->dispatchTouchEnded(1, world);
        frame();
    }
    // A tap where the player sees the item's button.
    void tapItem(int item) {
        blib::Node* b = battle->itemButton(item);
        tapAt(b->convertToWorldSpace(blib::Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2)));
    }

    static UserData* data() { return UserData::getInstance(); }
    static unsigned count(int item) { return data()->getItemCnt(static_cast<UserData::ItemType>(item)); }
    static void setCount(int item, unsigned n) { data()->setItemCnt(static_cast<UserData::ItemType>(item), n); }

    blib::Button* button(int item) const { return static_cast<blib::Button*>(battle->itemButton(item)); }
    blib::Sprite* image(int item) const { return button(item)->getRendererNormal(); }
    blib::Sprite* part(int item, const char* name) const { return image(item)->getChildByName<blib::Sprite*>(name); }
    LabelNum* countLabel(int item) const { return image(item)->getChildByName<LabelNum*>("Lbl"); }
    static bool showsFrame(const blib::Sprite* s, const char* frame) {
        return s->getSpriteFrame() == blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    // Disabled and grey, with or without its tip.
    bool isUsedLook(int item) const {
        return !button(item)->isEnabled() && image(item)->isGreyed() && part(item, "itemTip")->isVisible() &&
               showsFrame(part(item, "itemTip"), "tt_used");
    }
    bool isUsable(int item) const {
        return button(item)->isEnabled() && !image(item)->isGreyed() && !part(item, "itemTip")->isVisible();
    }

    int analytics(const std::string& needle) const {
        int n = 0;
        for (const std::string& line : blib::host::AnalyticsLog::recent()) n += line.find(needle) != std::string::npos;
        return n;
    }

    blib::Director* director = nullptr;
    Battle* battle = nullptr;
    Stage* stage = nullptr;

    // Tests that look at pixels draw through a real renderer instead.
    virtual std::unique_ptr<blib::View> makeView(blib::Size design) { return std::make_unique<blib::NullView>(design); }
    std::unique_ptr<blib::View> view;

private:
    std::string m_data;
};
