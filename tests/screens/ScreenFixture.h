#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Audio.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

inline std::string builtResources() { return std::string(BLIB_BINARY_DIR) + "/Resources"; }

// A headless game without its launch: a running scene of 640 × 960, the page registry, the device facts,
// the sound and a fresh save store in a scratch writable folder, on the virtual clock, with the game's
// sheets as built. Fixtures of a group of screens add what their pages need around SetUp and TearDown.
class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"base.plist", "props.cfg"})
            if (!std::filesystem::exists(builtResources() + "/" + file))
                GTEST_SKIP() << "no built resources in " << builtResources();
        dir.emplace("screens");
        dataDir = dir->path();
        auto* files = blib::FileUtils::getInstance();
        files->addSearchPath(builtResources(), true);
        blib::KeyValueStore::destroyInstance();
        files->setWritablePath(dataDir + "/");
        blib::View* view = makeView();
        if (HasFailure()) return;
        world.emplace(blib::test::WorldDef{.design = designSize(), .view = view});
        director = world->director;
        scene = world->scene;
        // Loaded once for the process and never reloaded: the level keeps pictures of earlier levels in
        // caches of its own, which a reload would leave pointing at freed frames.
        auto* cache = blib::SpriteFrameCache::getInstance();
        for (const char* sheet : {"base.plist", "fight.plist"}) ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet));
        setUpServices();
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
        tearDownServices();
        world.reset();
        tearDownView();
        blib::KeyValueStore::destroyInstance();
        Helper::s_netTip.reset();
        Helper::s_buyTip.reset();
        dir.reset();
    }
    // Before the game's singletons are made, and after they are gone (the director still runs).
    virtual void setUpServices() {}
    virtual void tearDownServices() {}
    // The view the world draws on (kept by the fixture); null for none.
    virtual blib::View* makeView() { return nullptr; }
    virtual blib::Size designSize() const { return {640, 960}; }
    virtual void tearDownView() {}
    void frames(int n) { world->frame(n); }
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
    // A tap on the middle of `node` as the player sees it.
    void tapOn(const blib::Node* node) {
        const blib::Size s = node->getContentSize();
        tap(node->convertToWorldSpace({s.width / 2, s.height / 2}));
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
    int analyticsCount(const std::string& event) const {
        int n = 0;
        for (const std::string& line : blib::host::AnalyticsLog::recent())
            n += line.find("\"" + event + "\"") != std::string::npos;
        return n;
    }
    bool analyticsHas(const std::string& event) const { return analyticsCount(event) > 0; }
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

    std::optional<blib::test::TempDir> dir;
    std::optional<blib::test::World> world;
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
    std::string dataDir;
};

// The pages of a fixture drawn for real (a headless SDL view) over a light scene. shot() leaves each
// picture in the build tree under tests/screens/<shotFolder()> for eyes.
template <class Fixture>
class ScreenshotFixture : public Fixture {
protected:
    static constexpr int W = 640, H = 960;
    static constexpr uint8_t kLight[3] = {140, 200, 235};

    virtual const char* shotFolder() const = 0;
    virtual blib::Size frameSize() const { return blib::Size(W, H); }
    blib::View* makeView() override {
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = frameSize();
        view = blib::SdlView::create(o);
        if (!view) ADD_FAILURE() << blib::SdlView::lastError();
        return view.get();
    }
    void tearDownView() override { view.reset(); }
    void SetUp() override {
        Fixture::SetUp();
        if (this->IsSkipped()) return;
        this->scene->addChild(blib::LayerColor::create(blib::Color4B{kLight[0], kLight[1], kLight[2], 255}), -1);
        std::filesystem::create_directories(folder());
    }
    // Saves the frame and returns how many pixels of the centre column differ from the light scene.
    int shot(const std::string& name) {
        this->frames(1);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
        EXPECT_TRUE(view->saveScreenshot(folder() + "/" + name + ".png"));
        int differ = 0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + w / 2) * 4];
            differ += std::abs(p[0] - kLight[0]) + std::abs(p[1] - kLight[1]) + std::abs(p[2] - kLight[2]) > 30;
        }
        return differ;
    }
    std::string folder() const { return std::string(BLIB_BINARY_DIR) + "/tests/screens/" + shotFolder(); }

    std::unique_ptr<blib::SdlView> view;
};
