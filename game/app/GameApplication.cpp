#include "game/app/GameApplication.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "game/board/HexGrid.h"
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

void GameApplication::AdjustScreen() {
    auto* director = blib::Director::getInstance();
    const blib::Size frame = director->getFrameSize();
    const DesignSize design = designSizeForFrame(frame.width, frame.height);
    director->setDesignResolutionSize(design.width, design.height);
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

bool GameApplication::applicationDidFinishLaunching() {
    auto* files = blib::FileUtils::getInstance();
    files->addSearchPath("../../Resources/", true);
    files->addSearchPath("../Resources/");
    files->addSearchPath("Resources/");
    copyFileToWritablePath("icon.png");
    crePosTbl();
    cn::sharesdk::C2DXShareSDK::open(blib::host::Settings::current().shareAppKey.c_str(), false);
    initPlatformConfig();
    AdjustScreen();
    blib::Director::getInstance()->setAnimationInterval(1.0 / 60.0);
    // The logo scene takes this place when the start scenes land.
    auto* boot = blib::Scene::create();
    boot->setSceneName("boot");
    blib::Director::getInstance()->runWithScene(boot);
    return true;
}

void GameApplication::applicationDidEnterBackground() { blib::Director::getInstance()->stopAnimation(); }

void GameApplication::applicationWillEnterForeground() { blib::Director::getInstance()->startAnimation(); }
