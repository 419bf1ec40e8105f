#include "game/app/GameApplication.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/Audio.h"
#include "game/app/LaunchTimes.h"
#include "game/app/LogoLayer.h"
#include "game/app/SdkCall.h"
#include "game/app/StoreNotice.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/progress/Hosts.h"
#include "game/progress/LifeTimer.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/screens/PageItem.h"
#include "game/screens/PageShareChooser.h"
#include "game/screens/PageShared.h"
#include "game/screens/PageSign.h"
#include "game/screens/TutorialMgr.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "host/Settings.h"
#include "host/ShareSDK.h"

GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    blib::View::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

DesignSize designSizeForFrame(float frameWidth, float frameHeight) {
    const float r = frameWidth / frameHeight;
    const float x = 960.0f * r;
    if (x > 639.99f && x < 640.01f) return {640.0f, 960.0f};
    if (x < 640.01f) return {640.0f, 640.0f / r};
    return {960.0f * r, 960.0f};
}

DesignSize playAreaForFrame(float frameWidth, float frameHeight) {
    // Every portrait shape a phone or tablet surface has, up to 3:4, shows the design whole by the rule
    // above. A desktop window wider than that would get a design too short for the board and its tray,
    // with the HUD in the side bars, so it plays in a centred area of the level's own shape.
    constexpr float kWidestSurface = 0.75f;
    constexpr float kLevelShape = 640.0f / 1136.0f;
    if (frameHeight > 0 && frameWidth / frameHeight > kWidestSurface + 1e-4f)
        return {frameHeight * kLevelShape, frameHeight};
    return {frameWidth, frameHeight};
}

void GameApplication::AdjustScreen() {
    auto* director = blib::Director::getInstance();
    const blib::Size frame = director->getFrameSize();
    const DesignSize area = playAreaForFrame(frame.width, frame.height);
    const DesignSize design = designSizeForFrame(area.width, area.height);
    // Shown whole: the play area's shape when it is narrower than the frame, and after every resize.
    director->setDesignResolutionSize(design.width, design.height, blib::FitPolicy::ShowAll);
    director->setContentScaleFactor(1.0f);
}

void GameApplication::initPlatformConfig() {
    const cn::sharesdk::C2DXDictionary config{{"app_id", blib::host::Settings::current().wechatAppId}};
    cn::sharesdk::C2DXShareSDK::setPlatformConfig(cn::sharesdk::C2DXPlatTypeWeixiSession, config);
    cn::sharesdk::C2DXShareSDK::setPlatformConfig(cn::sharesdk::C2DXPlatTypeWeixiTimeline, config);
}

void copyFileToWritablePath(const char* name) {
    auto* files = blib::FileUtils::getInstance();
    const std::string target = files->getWritablePath() + name;
    if (files->isFileExist(target)) return;
    // A missing asset gives an empty file; a folder that cannot be written is skipped.
    blib::FileUtils::writeDataToFile(files->getDataFromFile(name), target);
}

void GameApplication::resetDailySignIn(unsigned today) {
    UserData* data = UserData::getInstance();
    const uint32_t signedDays = data->getSignedDay();
    const uint32_t last = data->getLastSignTime();
    // Unsigned on purpose: a clock set before the last sign-in wraps round and counts as days passed.
    if (static_cast<uint32_t>(today - last) > 1 || signedDays > 7) {
        data->setSignedDay(0);
        data->setLastSignTime(0);
    }
    if (today != last && signedDays > 6) {
        data->setSignedDay(0);
        data->setLastSignTime(0);
    }
}

void GameApplication::installShutdownHooks() {
    blib::Director::getInstance()->setShutdownHooks(
        [] {
            auto* director = blib::Director::getInstance();
            if (blib::Node* note = director->getNotificationNode()) {
                if (note->isRunning()) note->onExit();
                director->setNotificationNode(nullptr);
            }
            if (UserData* data = UserData::getInstance()) data->saveAll();
        },
        [] {
            UserData::destory_instance();
            // Folds the write-ahead log back into save.db; every record was committed already.
            blib::KeyValueStore::destroyInstance();
            Audio::destory_instance();
            Pages::destory_instance();
            Hosts::destory_instance();
            Net::destory_instance();
            TutorialMgr::destory_instance();
        });
}

bool GameApplication::applicationDidFinishLaunching() {
    auto* files = blib::FileUtils::getInstance();
    files->addSearchPath("../../Resources/", true);
    files->addSearchPath("../Resources/");
    files->addSearchPath("Resources/");
    copyFileToWritablePath("icon.png");
    LaunchTimes::step("search paths, icon");

    Net::create_instance();
    Hosts::create_instance();
    Audio::create_instance();
    Pages::create_instance();
    UserData::create_instance();
    UserData::getInstance()->loadAll();
    StoreNotice::checkAtLaunch();
    TutorialMgr::create_instance();
    LaunchTimes::step("singletons, player data");

    crePosTbl();
    SdkCall::init();
    LaunchTimes::step("grid, publisher");
    // The sheet is large and the start page does not show it: its frames are cut now, its pixels decoded
    // on a worker once the player heads for the map (or at the first need, a level from the command line).
    blib::TextureCache::getInstance()->addImageDecodingLater("fight.png", std::launch::deferred);
    Helper::initFightBlibEffFrames();
    LaunchTimes::step("effect frames (fight sheet)");
    cn::sharesdk::C2DXShareSDK::open(blib::host::Settings::current().shareAppKey.c_str(), false);
    blib::host::ShareKitDesktop::setToastHandler(PageShared::showToast);
    blib::host::ShareKitDesktop::setChooser([](std::function<void(int)> chosen) {
        if (!PageShareChooser::show(chosen)) chosen(-1);
    });
    initPlatformConfig();
    installShutdownHooks();
    LaunchTimes::step("sharing, platform, shutdown hooks");
    AdjustScreen();
    blib::Director::getInstance()->setAnimationInterval(1.0 / 60.0);
    Audio::getInstance()->applyStoredSwitches();
    LaunchTimes::step("screen fit, sound switches");

    Stage::loadAllStagePoints();
    Stage::loadAllStageProto();
    LaunchTimes::step("map and stage files");
    PageItem::loadAllItemProto();
    PageSign::loadSignCfg();
    PageShared::loadSharedCfg();
    resetDailySignIn(Hosts::getDays(Hosts::getInstance()->getTime(), 0));

    auto* scheduler = blib::Director::getInstance()->getScheduler();
    scheduler->schedule([](float dt) { lifeTimerTick(dt); }, this, 1.0f, false, "life_timer");
    lifeTimerTick();
    LaunchTimes::step("sign-in reset, life timer");

    blib::Scene* logo = LogoLayer::scene();
    // The loading overlay's pictures and the title's first frame, ready before the start scene needs them.
    blib::TextureCache::getInstance()->addImage("loading.png");
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("loading.plist");
    blib::TextureCache::getInstance()->addImage("e_start3.png");
    blib::Director::getInstance()->runWithScene(logo);
    LaunchTimes::step("logo scene, preloads");
    Analytics::launched();
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    if (Audio* audio = Audio::getInstance()) {
        audio->stopSound();
        audio->pauseMusic();
    }
    blib::Director::getInstance()->stopAnimation();
    if (UserData* data = UserData::getInstance()) data->saveAll();
}

void GameApplication::applicationWillEnterForeground() {
    if (Audio* audio = Audio::getInstance(); audio && audio->isMusicOn()) audio->resumeMusic();
    blib::Director::getInstance()->startAnimation();
}
