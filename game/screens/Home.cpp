#include "game/screens/Home.h"

#include <algorithm>
#include <memory>

#include <cjson/cJSON.h>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/ScrollView.h"
#include "game/app/Audio.h"
#include "game/app/Dump.h"
#include "game/board/StagePointProto.h"
#include "game/progress/Hosts.h"
#include "game/progress/LifeTimer.h"
#include "game/progress/UserData.h"
#include "game/screens/HomeRoutes.h"
#include "game/screens/StagePoint.h"
#include "game/services/Analytics.h"
#include "game/services/Sound.h"
#include "game/ui/Contrast.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "host/Settings.h"

std::vector<StagePoint*> Home::m_stgPoints;

namespace {
constexpr const char* kMusic = "m_home.mp3";
constexpr const char* kReflect[2] = {"e_reflectlight.json", "e_reflectlight.atlas"};
// Our digit pictures have no side margins: a spacing of −10 (−5 for the life count) runs them into each
// other ("100" read "1CO"), so the counters keep the glyphs 2 units apart.
constexpr float kCounterSpacing = -2;
constexpr float kCounterScale = 0.8f;
// The widths the counters' texts may take: the heart the life count sits on (a little over its edge),
// the coin bar right of its coin.
constexpr float kLifeTextWidth = 56;
constexpr float kCoinTextWidth = 120;
// The options panel is a child of its button (z-order 99 there), so its veil covers only what the button
// itself is drawn above: the button goes above every other button and counter of the map, which also lets
// the panel hear their touches first. The first-touch block stays above it: the first touch anywhere is
// still stage 1's.
constexpr int kOptionsZ = 10;
constexpr int kFirstTouchZ = 20;

UserData* user() { return UserData::getInstance(); }
blib::Size winSize() { return blib::Director::getInstance()->getVisibleSize(); }

// A label picture on a button's image, at (width / 2, height / 2 − 30).
void addButtonLabel(blib::Button* button, const char* frame, float scale = 1) {
    blib::Sprite* image = button->getRendererNormal();
    if (!image) return;
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, Contrast::word(frame), {s.width / 2, s.height / 2 - 30})->setScale(scale);
}

// The shine over a counter's icon: once at half speed, then again after every 2 s pause.
void addReflection(blib::Node* parent, const blib::Vec2& at) {
    blib::SkeletonAnimation* shine = Helper::addSpine(kReflect[0], kReflect[1], parent);
    if (!shine) return;
    shine->setName("reflectlightSpine");
    shine->setAmbient(true);
    shine->setPosition(at);
    shine->setTimeScale(0.5f);
    shine->setCompleteListener([shine](blib::TrackEntry*) {
        shine->runAction(blib::Sequence::create(
            {blib::DelayTime::create(2.0f), blib::CallFunc::create([shine] { shine->setAnimation(0, "run", false); })}));
    });
    shine->setAnimation(0, "run", false);
}

LabelNum* addCounterLabel(blib::Node* parent, const std::string& text, const blib::Vec2& at, float spacing) {
    LabelNum* label = Helper::addLabelNum(parent, text, at);
    label->setScale(kCounterScale);
    label->setSpacing(spacing);
    label->markLayoutDirty();
    return label;
}

// A counter shows any value the save can hold inside its box: the text is set smaller down to what its
// box takes, and a life count past three digits (coupons can give any number) reads "999+".
void setCounter(LabelNum* label, unsigned value, float maxWidth, bool lives) {
    label->setString(lives && value > 999 ? "999+" : std::to_string(value));
    label->updateContent();
    const float width = label->getContentSize().width;
    label->setScale(width * kCounterScale > maxWidth && width > 0 ? maxWidth / width : kCounterScale);
}

cJSON* dumpHome() {
    auto* home = dynamic_cast<Home*>(Pages::getInstance() ? Pages::getInstance()->getRegistered(PAGE_HOME) : nullptr);
    if (!home) return nullptr;
    cJSON* o = cJSON_CreateObject();
    blib::ScrollView* scroll = home->getScrollView();
    cJSON_AddNumberToObject(o, "points", double(Home::m_stgPoints.size()));
    cJSON_AddNumberToObject(o, "scroll_y", scroll->getInnerContainerPosition().y);
    cJSON_AddNumberToObject(o, "inner_height", scroll->getInnerContainerSize().height);
    cJSON_AddNumberToObject(o, "view_height", scroll->getContentSize().height);
    const unsigned target = home->scrollTargetIndex();
    if (target < Home::m_stgPoints.size())
        cJSON_AddNumberToObject(o, "target_y", Home::m_stgPoints[target]->getPositionY());
    cJSON_AddNumberToObject(o, "target", target);
    cJSON_AddStringToObject(o, "coin", home->getCoinLabel()->getString().c_str());
    cJSON_AddStringToObject(o, "lives", home->getLifeCountLabel()->getString().c_str());
    cJSON_AddBoolToObject(o, "lives_shown", home->getLifeCountLabel()->isVisible());
    cJSON_AddStringToObject(o, "life_time", home->getLifeTimeLabel()->getString().c_str());
    cJSON_AddBoolToObject(o, "life_time_shown", home->getLifeTimeLabel()->isVisible());
    cJSON_AddBoolToObject(o, "life_full", home->getLifeFull()->isVisible());
    cJSON_AddBoolToObject(o, "life_unlimited", home->getLifeUnlimited()->isVisible());
    cJSON* open = cJSON_AddArrayToObject(o, "open");
    cJSON* pulsing = cJSON_AddArrayToObject(o, "pulsing");
    cJSON* stars = cJSON_AddObjectToObject(o, "stars");
    int marker = -1;
    for (size_t i = 0; i < Home::m_stgPoints.size(); ++i) {
        StagePoint* p = Home::m_stgPoints[i];
        if (p->isTouchEnabled()) cJSON_AddItemToArray(open, cJSON_CreateNumber(double(i)));
        if (p->getActionByTag(Helper::kPulseTag)) cJSON_AddItemToArray(pulsing, cJSON_CreateNumber(double(i)));
        if (p->starNum) cJSON_AddNumberToObject(stars, std::to_string(p->proto.stageId).c_str(), p->starNum);
        if (home->getMarker() && home->getMarker()->getParent() == p) marker = int(i);
    }
    cJSON_AddNumberToObject(o, "marker", marker);
    cJSON_AddBoolToObject(o, "block", home->getFirstTouchBlock() != nullptr);
    cJSON_AddNumberToObject(o, "last_stage_id", home->lastStageId);
    cJSON_AddBoolToObject(o, "pending_next_stage", home->pendingNextStage);
    cJSON_AddBoolToObject(o, "pending_life", home->pendingLife);
    cJSON_AddStringToObject(o, "last_route", HomeRoutes::s_lastCall.c_str());
    cJSON_AddBoolToObject(o, "route_reached", HomeRoutes::s_lastReached);
    return o;
}
}  // namespace

blib::Scene* Home::scene(std::function<void()> callback) {
    auto* s = blib::Scene::create();
    s->setSceneName("home");
    auto pending = std::make_shared<std::function<void()>>(std::move(callback));
    auto first = std::make_shared<bool>(true);
    s->setOnEnterTransitionDidFinishCallback([pending, first] {
        // Does nothing while the page is open; after a level it puts the page back on the scene.
        Home* home = Pages::getInstance()->open<Home>(PAGE_HOME);
        if (*pending) {
            auto once = std::move(*pending);
            *pending = nullptr;
            once();
        }
        if (home && *first) home->firstHintWithoutSignIn();
        *first = false;
    });
    return s;
}

// The registry lets go of the page when the map goes back to the start page: no pointer may outlive it.
Home::~Home() { m_stgPoints.clear(); }

bool Home::init() {
    if (!blib::Layer::init()) return false;
    Pages::getInstance()->reg(PAGE_HOME, this);
    Helper::getFightAtlas();
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (Audio* audio = Audio::getInstance()) audio->cache(kMusic);
    HomeRoutes::preloadBattle();
    lastStageId = user()->getCurBattleId();
    Dump::setProvider("home", dumpHome);

    const blib::Size win = winSize();
    const float W = win.width, H = win.height;
    m_scroll = Helper::addScrollView(this, win, {0, 0});
    m_scroll->setDirection(blib::ScrollView::Direction::VERTICAL);

    // The sections stacked from the bottom, each overlapping the one below (the first by 4, then by 8 units).
    constexpr int kSections = 5;
    // The start page loaded the first sections; the others decode on worker threads from here on, and
    // a frame that shows one before its pixels are ready waits for that picture only.
    for (int n = 1; n <= kSections; ++n)
        blib::TextureCache::getInstance()->addImageDecodingLater("home_" + std::to_string(n) + ".png");
    blib::Sprite* home1 = Helper::addSpriteWithImg(m_scroll, "home_1", {W / 2, 0}, {0.5f, 0});
    float bottom = 0, inner = home1->getContentSize().height - 4;
    for (int n = 2; n <= kSections; ++n) {
        bottom = inner - (n == 2 ? 0 : 8);
        blib::Sprite* section =
            Helper::addSpriteWithImg(m_scroll, "home_" + std::to_string(n), {W / 2, bottom}, {0.5f, 0});
        inner = bottom + section->getContentSize().height;
    }
    inner -= 4;
    m_scroll->setInnerContainerSize({W, inner});

    Helper::addSprite(m_scroll, "coming_soon", {W / 2, inner - 400});

    if (blib::SkeletonAnimation* croc = Helper::addSpine("e_crocodile.json", "e_crocodile.atlas", home1)) {
        croc->setPosition(63, 550);
        croc->setAmbient(true);
        croc->setCompleteListener([croc](blib::TrackEntry*) {
            croc->runAction(blib::Sequence::create(
                {blib::DelayTime::create(1.0f), blib::CallFunc::create([croc] { croc->setAnimation(0, "run", false); })}));
        });
        croc->setAnimation(0, "run", false);
    }
    struct Decoration {
        const char* name;
        float x, y;
    };
    static const Decoration kDecorations[] = {
        {"e_firewheel", 100, 4990}, {"e_light", 432, 4600},  {"e_jump", 402, 4410}, {"e_flag", 510, 4910},
        {"e_water", 510, 3640},     {"e_leaves", 365, 3877}, {"e_candy", 625, 2690},
    };
    for (const Decoration& d : kDecorations) {
        const std::string n = d.name;
        if (blib::SkeletonAnimation* a = Helper::addSpine(n + ".json", n + ".atlas", m_scroll)) {
            a->setPosition(d.x, d.y);
            a->setAnimation(0, "run", true);
            a->setAmbient(true);
        }
    }
    if (blib::SkeletonAnimation* marker = Helper::addSpine("e_stPoint.json", "e_stPoint.atlas", nullptr)) {
        m_marker = marker;
        marker->setAnimation(0, "run", true);
        marker->setTimeScale(0.5f);
        marker->setAmbient(true);
    }

    blib::ImageView* frame = blib::ImageView::create("frame_7");
    frame->setAnchorPoint({0.5f, 1});
    frame->setPosition(W / 2, H);
    frame->setTouchEnabled(true);
    addChild(frame);

    addWayPoints();
    addButtons();
    addCounters();
    updateLifeIcon();

    if (blib::host::Settings::current().debugPage) {
        blib::Button* debug = Helper::addButton(this, "s_blank", [](blib::Ref*) { HomeRoutes::openDebug(); }, {W, H});
        debug->setContentSize({80, 80});
        debug->setAnchorPoint({1, 1});
    }

    m_cloudIdle = Helper::addNode(this);
    schedule(
        [this](float) {
            if (m_cloudIdle->getNumberOfRunningActions() > 0) return;
            m_cloudIdle->runAction(blib::Sequence::create({blib::DelayTime::create(float(blib::Random::lookIntRange(10, 20))),
                                                           blib::CallFunc::create([this] { createCloud(0); })}));
        },
        5.0f, "home_clouds");

    if (user()->getIsOnClickStage() == 1 && !m_stgPoints.empty()) {
        m_firstTouchBlock = Helper::addBlockLyr(this, [this] {
            if (!m_firstTouchBlock) return;
            blib::LayerColor* block = m_firstTouchBlock;
            m_firstTouchBlock = nullptr;
            if (!m_stgPoints.empty()) onClickStage(m_stgPoints.front());
            // Not inside its own touch handler: the layer goes at the end of the frame's actions.
            block->runAction(blib::RemoveSelf::create(true));
        });
        m_firstTouchBlock->setLocalZOrder(kFirstTouchZ);
    }
    return true;
}

void Home::addWayPoints() {
    m_stgPoints.clear();
    if (m_marker) m_marker->removeFromParentAndCleanup(false);
    m_scroll->removeChildByTag(kPointHolderTag, true);
    blib::Node* holder = blib::Node::create();
    holder->setPosition(0, 0);
    m_scroll->addChild(holder, 0, kPointHolderTag);
    if (m_marker) holder->addChild(m_marker.get());

    // The map art is 640 wide and centred; the decorations are not shifted.
    const float dx = (winSize().width - 640) / 2;
    const unsigned f = user()->getCurStageIdx();
    for (size_t i = 0; i < s_pointProtos.size(); ++i) {
        StagePoint* p = StagePoint::create(s_pointProtos[i]);
        if (!p) continue;
        p->setPosition(s_pointProtos[i].x + dx, s_pointProtos[i].y);
        p->addClickEventListener([this, p](blib::Ref*) { onClickStage(p); });
        p->stopAllActions();
        blib::SkeletonAnimation* gate = p->getGateAnimation();
        if (i > f) {
            p->setEnable(false);
            if (gate) gate->setAnimation(0, "run", true);
        } else {
            p->setEnable(true);
            if (!p->isGate() && i == f) Helper::runButtonAction(p, 1.0f);
            if (gate && gate->setAnimation(0, "atk", false)) gate->addAnimation(0, "atk2", true);
        }
        holder->addChild(p);
        m_stgPoints.push_back(p);
    }
}

void Home::onEnter() {
    blib::Layer::onEnter();
    UserData* ud = user();
    updateLifeIcon();
    Helper::regEventListener(EVT_LIVES_CHANGED, [this](blib::EventCustom*) { updateLifeIcon(); }, this);
    Helper::regEventListener(EVT_PAGE_CLOSED, [this](blib::EventCustom* e) { onEvent4(int(eventValue(e->getUserData()))); },
                             this);
    Helper::regEventListener(EVT_CLOUD_DONE, [this](blib::EventCustom*) { onEvent17(); }, this);
    setCounter(m_coinLabel, ud->getCoin(), kCoinTextWidth, false);

    const unsigned f = ud->getCurStageIdx();
    // The save is not checked against the map elsewhere: a frontier past the last point stops at it.
    const size_t last = std::min<size_t>(f, m_stgPoints.empty() ? 0 : m_stgPoints.size() - 1);
    for (size_t i = 0; i < m_stgPoints.size() && i <= last; ++i) {
        StagePoint* p = m_stgPoints[i];
        if (!p->isGate()) {
            const unsigned saved = ud->getStageStars(p->proto.stageId);
            if (saved > p->starNum) {
                p->setStarNum(uint8_t(saved));
                p->runStarsAction();
            }
        }
        p->stopAllActions();
        if (i != f) continue;
        p->setEnable(true);
        if (p->isGate()) continue;
        Helper::runButtonAction(p, 1.0f);
        if (m_marker) {
            m_marker->removeFromParentAndCleanup(false);
            const blib::Size s = p->getContentSize();
            m_marker->setPosition(s.width / 2, s.height / 2);
            p->addChild(m_marker.get(), -1);
            m_marker->setAnimation(0, "run", true);
        }
    }

    const unsigned target = scrollTargetIndex();
    if (target < m_stgPoints.size()) {
        const float viewH = m_scroll->getContentSize().height;
        const float innerH = m_scroll->getInnerContainerSize().height;
        const float y = std::clamp(viewH / 2 - m_stgPoints[target]->getPositionY(), std::min(0.0f, viewH - innerH), 0.0f);
        m_scroll->setInnerContainerPosition({0, y});
    }

    if (Audio* audio = Audio::getInstance()) audio->playMusic(kMusic, true);
    Helper::regEventListener(EVT_COINS_CHANGED, [this](blib::EventCustom*) {
        setCounter(m_coinLabel, user()->getCoin(), kCoinTextWidth, false);
    }, this);

    if (pendingLife) {
        pendingLife = false;
        flyLifeTip([] {
            UserData* data = user();
            if (data->getLifeTimer() == 0 && data->getLifeCur() < data->getLifeMax()) {
                data->setLifeCur(data->getLifeCur() + 1);
                Helper::fireEvent(EVT_LIVES_CHANGED);
            }
        });
    }
}

void Home::onExit() {
    blib::Layer::onExit();
    if (Audio* audio = Audio::getInstance()) audio->stopMusic();
    Helper::unregEventListener(this, 0);
}

unsigned Home::scrollTargetIndex() const {
    const unsigned f = user()->getCurStageIdx();
    // The point of the stage last entered, found by its stage number (points and stage numbers differ by
    // the gates before them).
    if (lastStageId != 0)
        for (size_t i = 0; i < m_stgPoints.size(); ++i)
            if (m_stgPoints[i]->proto.stageId == lastStageId) return unsigned(i);
    if (m_stgPoints.empty()) return 0;
    return std::min<unsigned>(f, unsigned(m_stgPoints.size() - 1));
}

std::string Home::formatTime(unsigned t) {
    auto two = [](unsigned v) { return std::string(v <= 9 ? "0" : "").append(std::to_string(v)); };
    return two(t / 60) + ":" + two(t % 60);
}

void Home::updateLifeIcon() {
    UserData* ud = user();
    const unsigned now = unsigned(blib::Clock::deviceSeconds());
    if (ud->getLifeTimer() != 0 && ud->getLifeTimer() <= now) {
        ud->setLifeCur(ud->getLifeMax());
        ud->setLifeTimer(0);
    }
    if (ud->getLifeTimer() > now) {
        m_lifeCount->setVisible(false);
        m_lifeFull->setVisible(false);
        m_lifeUnlimited->setVisible(true);
        m_lifeTime->setVisible(true);
        m_lifeTime->setString(formatTime(ud->getLifeTimer() - now));
        return;
    }
    m_lifeUnlimited->setVisible(false);
    m_lifeCount->setVisible(true);
    setCounter(m_lifeCount, ud->getLifeCur(), kLifeTextWidth, true);
    if (isLifeMax()) {
        m_lifeFull->setVisible(true);
        m_lifeTime->setVisible(false);
    } else {
        m_lifeFull->setVisible(false);
        m_lifeTime->setVisible(true);
        const unsigned due = ud->getRecoverTime();
        m_lifeTime->setString(formatTime(now < due ? due - now : kLifeRecoverSeconds));
    }
}

void Home::flyLifeTip(std::function<void()> callback) {
    const blib::Size win = winSize();
    blib::Sprite* life = Helper::addSprite(this, "res_life_1", {win.width / 2, win.height / 2});
    const blib::Vec2 dest = convertToNodeSpace(m_lifeIcon->getParent()->convertToWorldSpace(m_lifeIcon->getPosition()));
    Helper::flyToDest2(life, dest, [life, callback] {
        life->setVisible(false);
        life->runAction(blib::RemoveSelf::create(true));
        if (callback) callback();
    });
}

void Home::createCloud(float) {
    using blib::Random;
    const blib::Size inner = m_scroll->getInnerContainerSize();
    int made = 0;
    int wanted = 0;
    do {
        const int k = Random::lookIntRange(1, 4);
        const float y = float(Random::lookIntRange(0, int(inner.height)));
        const bool leftward = k % 2 == 1;
        const float startX = leftward ? inner.width + 150 : -150;
        const float endX = leftward ? -150 : inner.width + 150;
        blib::Sprite* shadow = Helper::addSprite(nullptr, "cloud_" + std::to_string(k) + "_b");
        blib::Sprite* cloud = Helper::addSprite(nullptr, "cloud_" + std::to_string(k) + "_a");
        cloud->setPosition(startX, y);
        shadow->setPosition(startX + float(Random::lookIntRange(30, 50)),
                            y - cloud->getContentSize().height / 2 - float(Random::lookIntRange(30, 60)));
        cloud->setAmbient(true);
        shadow->setAmbient(true);
        m_scroll->addChild(cloud, 30);
        m_scroll->addChild(shadow, 29);
        const float seconds = float(Random::lookIntRange(20, 30));
        for (blib::Sprite* s : {cloud, shadow})
            s->runAction(blib::Sequence::create(
                {blib::MoveTo::create(seconds, {endX, s->getPositionY()}), blib::RemoveSelf::create(true)}));
        ++made;
        wanted = Random::lookIntRange(2, 5);
    } while (made < wanted);
}

void Home::onClickStage(StagePoint* point) {
    if (!point) return;
    Sound::play("s_click.mp3");
    if (point->isGate()) {
        HomeRoutes::openUnlockStage(point->proto.idx);
        return;
    }
    const unsigned stageId = point->proto.stageId;
    if (stageId == 1) Analytics::firstStageClicked();
    UserData* ud = user();
    if (ud->getLifeTimer() == 0 && ud->getLifeCur() == 0) return;
    lastStageId = stageId;
    ud->setCurBattleId(stageId);
    HomeRoutes::openStageEnter(stageId);
}

void Home::onClickSign(blib::Ref*) {
    HomeRoutes::openSign();
    Analytics::signInClicked();
}

void Home::onClickItem(blib::Ref*) {
    HomeRoutes::openItem();
    Analytics::shopClicked();
}

void Home::onClickCDKey(blib::Ref*) { HomeRoutes::openCDKey(); }

void Home::onClickOption(blib::Ref* sender) { HomeRoutes::toggleOptions(dynamic_cast<blib::Node*>(sender)); }

void Home::onClickFriends(blib::Ref*) { Helper::showCustomTip("tip_notopen"); }

void Home::onEvent4(int closedTag) {
    if (closedTag == PAGE_SIGN) pointAtFirstStage();
}

void Home::pointAtFirstStage() {
    if (m_stgPoints.empty()) return;
    StagePoint* first = m_stgPoints.front();
    const blib::Size s = first->getContentSize();
    HomeRoutes::pointAtFirstStage(this, convertToNodeSpace(first->convertToWorldSpace({s.width / 2, s.height / 2})));
}

// The first hint normally follows the sign-in page that the start page opens over the map once its cloud
// has gone, when today's day number is past "LastSignTime". When that page will not come (today already
// collected, say by a launch that ended before the page was closed, or a device clock on day 0, which a
// fresh save's "never" equals), the hint would never play and its flag would bring the first-touch block
// back on every launch: it plays as the map first shows instead, under the cloud that is uncovering it.
void Home::firstHintWithoutSignIn() {
    if (user()->getIsOnClickStage() == 0 || Pages::getInstance()->isOpened(PAGE_SIGN)) return;
    Hosts* hosts = Hosts::getInstance();
    if (hosts && Hosts::getDays(hosts->getTime(), 0) > user()->getLastSignTime()) return;
    pointAtFirstStage();
}

void Home::onEvent17() {
    runAction(blib::Sequence::create({blib::DelayTime::create(1.5f), blib::CallFunc::create([this] {
        if (!pendingNextStage) return;
        const unsigned f = user()->getCurStageIdx();
        HomeRoutes::openStageEnter(stageAtPosition(f));
        pendingNextStage = false;
    })}));
}

// Buttons on the page, in window coordinates; the click sound comes with Helper::addButton.
void Home::addButtons() {
    const blib::Size win = winSize();
    const float W = win.width, H = win.height;
    blib::Button* options = Helper::addButton(this, "bt_opt", [this](blib::Ref* s) { onClickOption(s); }, {0, 0});
    options->setAnchorPoint({0, 0});
    options->setLocalZOrder(kOptionsZ);

    blib::Button* sign = Helper::addButton(this, "bt_sign", [this](blib::Ref* s) { onClickSign(s); }, {0.9f * W, H - 510});
    addButtonLabel(sign, "tn_sign");

    m_shopButton = Helper::addButton(this, "bt_shop", [this](blib::Ref* s) { onClickItem(s); }, {0.9f * W, H - 150});
    m_shopButton->setSwallowTouches(true);
    addButtonLabel(m_shopButton, "tn_shop");

    blib::Button* friends =
        Helper::addButton(this, "bt_friends", [this](blib::Ref* s) { onClickFriends(s); }, {0.9f * W, H - 270});
    Helper::runButtonAction(friends, 1.0f);
    addButtonLabel(friends, "ti_friends");

    blib::Button* coupon = Helper::addButton(this, "gift_play", [this](blib::Ref* s) { onClickCDKey(s); }, {0.3f * W, 50});
    coupon->setScale(0.7f);
    coupon->setSwallowTouches(true);
    addButtonLabel(coupon, "ti_cdkey", 0.7f);
}

// Each counter is a touch-swallowing "res_bg" hung from its top centre, with a slot at its left edge.
void Home::addCounters() {
    const blib::Size win = winSize();
    const float W = win.width, H = win.height;
    auto counter = [this](const blib::Vec2& at) {
        blib::Button* bg = blib::Button::create("res_bg");
        bg->setPressedActionEnabled(false);
        bg->setAnchorPoint({0.5f, 1});
        bg->setPosition(at);
        bg->setSwallowTouches(true);
        addChild(bg);
        const blib::Size s = bg->getContentSize();
        Helper::addSprite(bg, "slot_s_5", {0, s.height / 2});
        return bg;
    };

    blib::Button* life = counter({0.3f * W, H - 10});
    const blib::Size ls = life->getContentSize();
    const blib::Vec2 lifeCentre(ls.width / 2, ls.height / 2);
    m_lifeIcon = Helper::addSprite(life, "res_life_1", {0, ls.height / 2});
    const blib::Size is = m_lifeIcon->getContentSize();
    addReflection(m_lifeIcon, {is.width / 2, is.height / 2});
    m_lifeTime = addCounterLabel(life, "5", lifeCentre, kCounterSpacing);
    m_lifeFull = Helper::addSprite(life, "tr_full", lifeCentre);
    m_lifeFull->setScale(0.8f);
    m_lifeCount = addCounterLabel(m_lifeIcon, "900", {is.width / 2, is.height / 2}, kCounterSpacing);
    m_lifeUnlimited = Helper::addSprite(m_lifeIcon, "life_unlimited", {is.width / 2, is.height / 2});

    blib::Button* coins = counter({0.7f * W, H - 10});
    const blib::Size cs = coins->getContentSize();
    blib::Sprite* coin = Helper::addSprite(coins, "res_coin_1", {-2, cs.height / 2 + 2});
    addReflection(coin, {coin->getContentSize().width / 2, coin->getContentSize().height / 2});
    m_coinLabel = addCounterLabel(coins, std::to_string(user()->getCoin()), {cs.width / 2, cs.height / 2}, kCounterSpacing);
}
