#include "game/app/StartScene.h"

#include <cjson/cJSON.h>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Audio.h"
#include "game/app/Dump.h"
#include "game/app/PageQuitGame.h"
#include "game/app/SdkCall.h"
#include "game/app/StoreNotice.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/screens/Home.h"
#include "game/screens/HomeRoutes.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

bool s_useShared = false;
int Start::s_loadedTextures = 0;
const char* const Start::kHomeTextures[12] = {"base",   "home_1", "home_2",  "home_3",  "e_firewheel", "e_light",
                                              "e_jump", "e_leaves", "e_candy", "e_water", "e_gate",      "e_flag"};

namespace {
constexpr const char* kSheet = "start.plist";
constexpr const char* kMusic = "m_start.mp3";

blib::Director* director() { return blib::Director::getInstance(); }
blib::Size winSize() { return director()->getVisibleSize(); }

// The dump's "start": whether input reaches the game, whether the cloud is up, the about panel.
cJSON* dumpStart() {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddBoolToObject(o, "input_enabled", director()->getEventDispatcher()->isEnabled());
    blib::Node* note = director()->getNotificationNode();
    cJSON_AddBoolToObject(o, "cloud", note && note->getChildByName("cloudSpine"));
    cJSON_AddNumberToObject(o, "loaded_textures", Start::s_loadedTextures);
    cJSON_AddStringToObject(o, "last_route", HomeRoutes::s_lastCall.c_str());
    cJSON_AddBoolToObject(o, "route_reached", HomeRoutes::s_lastReached);
    auto* page = dynamic_cast<Start*>(Pages::getInstance() ? Pages::getInstance()->getRegistered(PAGE_START) : nullptr);
    if (page && page->getAboutPanel()) cJSON_AddBoolToObject(o, "about_shown", page->getAboutPanel()->isVisible());
    else cJSON_AddNullToObject(o, "about_shown");
    return o;
}

bool metaIsOne(const char* name) {
    // A missing value reads "ERROR", which is not "1" either.
    return Hosts::getInstance() && Hosts::getInstance()->getMetaString(name) == "1";
}

// The cloud has closed over the start page: the home map's pictures load, then the map is pushed and the
// cloud opens on it.
void loadHomeTextures(blib::SkeletonAnimation* cloud) {
    Pages::getInstance()->showLoading();
    for (const char* name : Start::kHomeTextures) {
        Helper::addImageAsync(name, [cloud](blib::Texture2D*) {
            if (++Start::s_loadedTextures < 12) return;
            Start::s_loadedTextures = 0;
            Pages::getInstance()->pushScene(Home::scene(nullptr));
            Pages::getInstance()->hideLoading();
            auto finish = [cloud] {
                director()->getEventDispatcher()->setEnabled(true);
                Hosts* hosts = Hosts::getInstance();
                if (hosts && Hosts::getDays(hosts->getTime(), 0) > UserData::getInstance()->getLastSignTime())
                    HomeRoutes::openSign();
                // Off the screen after this frame: the cloud is still inside its own update here.
                if (cloud) cloud->runAction(blib::RemoveSelf::create(true));
            };
            if (!cloud) {
                finish();
                return;
            }
            blib::TrackEntry* close = cloud->setAnimation(0, "close", false);
            if (!close) {
                finish();
                return;
            }
            cloud->setTrackCompleteListener(close, [finish](blib::TrackEntry*) { finish(); });
        });
    }
}
}  // namespace

blib::Scene* Start::scene() {
    auto* s = blib::Scene::create();
    s->setSceneName("start");
    // After the scene's own entering, so that the page's entry is announced once.
    s->setOnEnterTransitionDidFinishCallback([] { Pages::getInstance()->open<Start>(PAGE_START); });
    return s;
}

bool Start::init() {
    if (!blib::Layer::init()) return false;
    Pages::getInstance()->reg(PAGE_START, this);
    Dump::setProvider("start", dumpStart);
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    const blib::Size win = winSize();

    blib::Sprite* bg = Helper::addSprite(this, "h_bg", {win.width / 2, win.height / 2});

    m_startButton = Helper::addButton(nullptr, "h_start", [this](blib::Ref* sender) { clickStart(sender); },
                                      {win.width / 2, win.height * 0.2f});
    m_startButton->setPressedActionEnabled(true);
    m_startButton->setZoomScale(-0.1f);
    addChild(m_startButton, 1);
    Helper::runButtonAction(m_startButton, 1.0f);
    // The pulse, the title's idle loop and the crab are decoration: a still page shows them at a lower rate.
    m_startButton->setAmbient(true);

    m_title = Helper::addSpine("e_start3.json", "e_start3.atlas", this);
    if (m_title) m_title->setPosition(win.width / 2, win.height * 0.75f);
    if (m_title) m_title->setAmbient(true);

    if (Audio* audio = Audio::getInstance()) {
        audio->cache("s_click.mp3");
        audio->cache(kMusic);
    }

    if (blib::SkeletonAnimation* crab = Helper::addSpine("e_crab.json", "e_crab.atlas", bg)) {
        crab->setPosition(470, 380);
        crab->setVisible(true);
        crab->setAnimation(0, "run", true);
        crab->setAmbient(true);
    }

    if (metaIsOne("platform_type")) {
        Helper::addButton(this, "bt_about", [this](blib::Ref* sender) { clickAbout(sender); },
                          {win.width * 0.8f, win.height * 0.97f});
        Helper::addButton(this, "bt_more", [this](blib::Ref* sender) { clickMoreGame(sender); },
                          {win.width * 0.9f, win.height * 0.97f});
        m_about = Helper::addSprite(this, "info_about", {win.width / 2, win.height / 2});
        m_about->setVisible(false);
        const blib::Size panel = m_about->getContentSize();
        blib::Sprite* about = m_about;
        Helper::addButton(about, "bt_close_1", [about](blib::Ref*) { about->setVisible(false); },
                          {panel.width - 10, panel.height - 10});
    }

    s_useShared = true;

    // Said once, on the first page the player sees.
    StoreNotice::showPendingOn(this);

    auto* keys = blib::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](blib::KeyCode key, void* event) { clickClose(key, event); };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void Start::onEnter() {
    blib::Layer::onEnter();
    if (Audio* audio = Audio::getInstance()) audio->playMusic(kMusic, true);
    if (m_title && m_title->setAnimation(0, "run", false)) m_title->addAnimation(0, "idle", true);
    m_startButton->setScale(0.01f);
    m_startButton->runAction(blib::Sequence::create({blib::DelayTime::create(0.3f), blib::ScaleTo::create(0.2f, 1.2f),
                                                     blib::ScaleTo::create(0.2f, 1.0f)}));
    Analytics::startSceneShown();
}

void Start::onExit() {
    blib::Layer::onExit();
    if (Audio* audio = Audio::getInstance()) audio->stopMusic();
    blib::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
}

void Start::clickStart(blib::Ref*) {
    // The click sound comes with the button (Helper::addButton).
    Helper::getNotificationNode();
    Enter();
}

void Start::Enter() {
    // The map and the levels draw from the fight sheet: it decodes while the cloud closes over the page.
    blib::TextureCache::getInstance()->startDecoding("fight.png");
    const blib::Size win = winSize();
    blib::Node* note = Helper::getNotificationNode();
    blib::SkeletonAnimation* cloud = Helper::addSpine("e_cloud.json", "e_cloud.atlas", nullptr);
    Helper::enterNotificationNode();
    director()->getEventDispatcher()->setEnabled(false);
    if (!cloud) {
        loadHomeTextures(nullptr);
        return;
    }
    note->addChild(cloud);
    cloud->setPosition(win.width / 2, win.height / 2);
    cloud->setVisible(true);
    cloud->setName("cloudSpine");
    cloud->setTimeScale(1);
    blib::TrackEntry* open = cloud->setAnimation(0, "open", false);
    if (!open) {
        loadHomeTextures(cloud);
        return;
    }
    cloud->setTrackCompleteListener(open, [cloud](blib::TrackEntry*) { loadHomeTextures(cloud); });
}

void Start::clickAbout(blib::Ref*) {
    if (m_about) m_about->setVisible(true);
}

void Start::clickMoreGame(blib::Ref*) {
    // A press that opens nothing is told so, rather than looking like a button that does not work.
    if (!SdkCall::viewMoreGames()) Helper::showCustomTip("tip_nobrowser");
}

void Start::clickClose(blib::KeyCode key, void*) {
    // Only the back key asks to leave (Escape on desktop); any other key typed here is not a request to quit.
    if (key != blib::KeyCode::BACK && key != blib::KeyCode::ESCAPE) return;
    // Back again while a quit question is up takes it back.
    if (auto* shown = getChildByName<PageQuitGame*>(PageQuitGame::kName)) {
        shown->onClickNo(nullptr);
        return;
    }
    SdkCall::exit([this] {
        if (metaIsOne("logo_type")) {
            HomeRoutes::showQuitPage(this);
            return;
        }
        // The loop stops after this frame; the shutdown hooks save the player data, and the process ends
        // with status 0.
        director()->end();
    });
}
