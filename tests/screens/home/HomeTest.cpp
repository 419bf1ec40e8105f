#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/ScrollView.h"
#include "game/app/PageOption.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/progress/Hosts.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/screens/Home.h"
#include "game/screens/HomeRoutes.h"
#include "game/screens/PageSign.h"
#include "game/screens/PageTutorial.h"
#include "game/screens/StagePoint.h"
#include "game/screens/TutorialMgr.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "tests/support/TempDir.h"

// The home map on the real map file and art, headless, over a fresh save in a temporary folder.
class HomeTest : public ::testing::Test {
protected:
    static constexpr unsigned kNow = 1000000;
    void SetUp() override {
        const std::string root = std::string(BLIB_BINARY_DIR) + "/Resources";
        if (!std::filesystem::exists(root + "/waypoints.cfg")) GTEST_SKIP() << "no built resources in " << root;
        blib::FileUtils::getInstance()->addSearchPath(root, true);
        temp.emplace("home");
        dir = temp->path();
        blib::KeyValueStore::destroyInstance();
        blib::FileUtils::getInstance()->setWritablePath(dir + "/");
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Clock::setDeviceTime(kNow);
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = blib::Size(640, 1136);
        view = blib::SdlView::create(o);
        ASSERT_TRUE(view) << blib::SdlView::lastError();
        director = blib::Director::getInstance();
        director->setView(view.get());
        director->setDesignResolutionSize(640, 1136);
        Pages::create_instance();
        UserData::create_instance();
        UserData::getInstance()->loadAll();
        user = UserData::getInstance();
        Stage::loadAllStagePoints();
        Stage::loadAllStageProto();
        ASSERT_GT(s_pointProtos.size(), 21u);
        blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("fight.plist");
        HomeRoutes::s_lastCall.clear();
        Helper::regEventListener(EVT_LIVES_CHANGED, [this](blib::EventCustom*) { ++livesEvents; }, this);
    }
    void TearDown() override {
        Helper::unregEventListener(this, 0);
        Home::m_stgPoints.clear();
        if (Pages::getInstance()) Pages::destory_instance();
        if (blib::Director::exists()) blib::Director::destroyInstance();
        view.reset();
        UserData::destory_instance();
        blib::KeyValueStore::destroyInstance();
        blib::Clock::reset();
        temp.reset();
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }
    // The home scene as the start page pushes it; returns the page once it is on screen.
    Home* showHome() {
        director->runWithScene(Home::scene(nullptr));
        frames(2);
        return dynamic_cast<Home*>(Pages::getInstance()->getRegistered(PAGE_HOME));
    }
    // The next launch on the same save: a new director, page registry and map.
    void relaunch() {
        Pages::destory_instance();
        Home::m_stgPoints.clear();
        blib::Director::destroyInstance();
        director = blib::Director::getInstance();
        director->setView(view.get());
        director->setDesignResolutionSize(640, 1136);
        Pages::create_instance();
    }
    // A level in between: the home page leaves and enters again.
    void roundTrip() {
        Pages::getInstance()->pushScene(blib::Scene::create());
        frames(2);
        Pages::getInstance()->backScene(false);
        frames(2);
    }
    void tapAt(const blib::Vec2& p) {
        director->getEventDispatcher()->dispatchTouchBegan(0, p);
        director->getEventDispatcher()->dispatchTouchEnded(0, p);
        frames(1);
    }
    blib::Vec2 worldOf(StagePoint* p) {
        const blib::Size s = p->getContentSize();
        return p->convertToWorldSpace({s.width / 2, s.height / 2});
    }

    std::optional<blib::test::TempDir> temp;
    std::string dir;
    std::unique_ptr<blib::SdlView> view;
    blib::Director* director = nullptr;
    UserData* user = nullptr;
    int livesEvents = 0;
};

TEST(HomeFormat, TimeIsMinutesAndSecondsWithLeadingZeros) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "00:00"}, {9, "00:09"}, {65, "01:05"}, {299, "04:59"}, {600, "10:00"}, {3600, "60:00"}, {6001, "100:01"},
    };
    for (auto [t, text] : cases) EXPECT_EQ(Home::formatTime(t), text) << t;
}

TEST_F(HomeTest, FreshSaveOpensOnlyTheFirstStageAndTheFirstTouchEntersIt) {
    user->setIsOnClickStage(1);
    Home* home = showHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(Home::m_stgPoints.size(), s_pointProtos.size());
    for (size_t i = 0; i < Home::m_stgPoints.size(); ++i) {
        StagePoint* p = Home::m_stgPoints[i];
        EXPECT_EQ(p->isTouchEnabled(), i == 0) << i;
        EXPECT_EQ(p->getActionByTag(Helper::kPulseTag) != nullptr, i == 0) << i;
        if (!p->isGate()) {
            EXPECT_EQ(p->getNumberLabel()->isVisible(), i == 0) << i;
            EXPECT_EQ(p->isGreyed(), i != 0) << i;
        } else {
            ASSERT_TRUE(p->getGateAnimation());
            EXPECT_EQ(p->getGateAnimation()->getCurrent()->getAnimationName(), "run");
        }
    }
    EXPECT_EQ(home->getMarker()->getParent(), Home::m_stgPoints[0]);

    // The block layer takes the first touch wherever it lands, opens stage 1 and goes away.
    ASSERT_TRUE(home->getFirstTouchBlock());
    tapAt({600, 700});
    EXPECT_EQ(HomeRoutes::s_lastCall, "stage_enter 1");
    EXPECT_EQ(user->getCurBattleId(), 1u);
    EXPECT_FALSE(home->getFirstTouchBlock());
    // Once the stage entry has landed it is the dialog on screen now; it goes, and the map is bare again.
    EXPECT_EQ(HomeRoutes::s_lastReached, Pages::getInstance()->isOpened(PAGE_STAGE_ENTER));
    if (Pages::getInstance()->isOpened(PAGE_STAGE_ENTER)) Pages::getInstance()->close(PAGE_STAGE_ENTER);
    frames(1);
    HomeRoutes::s_lastCall.clear();
    tapAt({600, 700});
    EXPECT_EQ(HomeRoutes::s_lastCall, "");
    // Later touches reach the points themselves.
    tapAt(worldOf(Home::m_stgPoints[0]));
    EXPECT_EQ(HomeRoutes::s_lastCall, "stage_enter 1");
}

TEST_F(HomeTest, FrontierPointPulsesCarriesTheMarkerAndIsScrolledTo) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(25);
    Home* home = showHome();
    ASSERT_TRUE(home);
    StagePoint* frontier = Home::m_stgPoints[25];
    EXPECT_TRUE(frontier->isTouchEnabled());
    EXPECT_FALSE(Home::m_stgPoints[26]->isTouchEnabled());
    EXPECT_TRUE(frontier->getActionByTag(Helper::kPulseTag));
    EXPECT_FALSE(Home::m_stgPoints[24]->getActionByTag(Helper::kPulseTag));
    EXPECT_EQ(home->getMarker()->getParent(), frontier);
    blib::ScrollView* scroll = home->getScrollView();
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, 11268);
    const float expected = 1136.0f / 2 - frontier->getPositionY();
    EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, std::clamp(expected, 1136.0f - 11268.0f, 0.0f));
    EXPECT_LT(scroll->getInnerContainerPosition().y, 0);
    // For eyes: the map scrolled up to the frontier, with stars on the stages before it.
    for (unsigned s = 1; s <= 24; ++s) user->setStageStars(s, 1 + s % 3);
    user->setLifeCur(2);
    user->setRecoverTime(kNow + 65);
    roundTrip();
    frames(60 * 3);
    view->present();
    EXPECT_TRUE(view->saveScreenshot(std::string(BLIB_BINARY_DIR) + "/tests/screens/home/home_frontier.png"));

    // Back from stage 12 (position 11): the map centres on that stage's point, not on position 12.
    home->lastStageId = 12;
    roundTrip();
    ASSERT_EQ(Home::m_stgPoints[11]->proto.stageId, 12u);
    const float at12 = 1136.0f / 2 - Home::m_stgPoints[11]->getPositionY();
    ASSERT_NE(at12, 1136.0f / 2 - Home::m_stgPoints[12]->getPositionY());
    EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, std::clamp(at12, 1136.0f - 11268.0f, 0.0f));
}

// The sections past the start page's preloads decode on worker threads; wherever the map is scrolled,
// the picture shows every section's art (a missing one would leave the clear colour, black, in its place).
TEST_F(HomeTest, EverySectionsArtIsOnScreenWhenScrolledTo) {
    Home* home = showHome();
    ASSERT_TRUE(home);
    blib::ScrollView* scroll = home->getScrollView();
    std::vector<blib::Sprite*> sections;
    for (blib::Node* child : scroll->getInnerContainer()->getChildren()) {
        auto* sprite = dynamic_cast<blib::Sprite*>(child);
        if (sprite && sprite->getTexture() && sprite->getTexture()->getKey().find("/home_") != std::string::npos)
            sections.push_back(sprite);
    }
    ASSERT_EQ(sections.size(), 5u);
    const float lowest = 1136.0f - scroll->getInnerContainerSize().height;
    for (blib::Sprite* section : sections) {
        SCOPED_TRACE(section->getTexture()->getKey());
        const float middle = section->getPositionY() + section->getContentSize().height / 2;
        scroll->setInnerContainerPosition({0, std::clamp(1136.0f / 2 - middle, lowest, 0.0f)});
        frames(1);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
        size_t black = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) black += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
        EXPECT_LT(black, px.size() / 4 / 100);
    }
}

TEST_F(HomeTest, GateAtTheFrontierIsOpenAndOpensItsUnlockDialog) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(20);
    Home* home = showHome();
    ASSERT_TRUE(home);
    StagePoint* gate = Home::m_stgPoints[20];
    ASSERT_TRUE(gate->isGate());
    EXPECT_TRUE(gate->isTouchEnabled());
    EXPECT_FALSE(gate->getActionByTag(Helper::kPulseTag));
    EXPECT_NE(home->getMarker()->getParent(), gate);
    EXPECT_EQ(gate->getGateAnimation()->getCurrent()->getAnimationName(), "atk");
    home->onClickStage(gate);
    EXPECT_EQ(HomeRoutes::s_lastCall, "unlock_stage 20");
}

TEST_F(HomeTest, CountersFollowCoinAndLifeEvents) {
    user->setIsOnClickStage(0);
    Home* home = showHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->getCoinLabel()->getString(), std::to_string(user->getCoin()));
    EXPECT_TRUE(home->getLifeFull()->isVisible());
    EXPECT_FALSE(home->getLifeTimeLabel()->isVisible());

    user->setCoin(1234);
    EXPECT_EQ(home->getCoinLabel()->getString(), std::to_string(100)) << "no event, no change";
    Helper::fireEvent(EVT_COINS_CHANGED);
    EXPECT_EQ(home->getCoinLabel()->getString(), "1234");

    user->setLifeCur(3);
    user->setRecoverTime(kNow + 65);
    Helper::fireEvent(EVT_LIVES_CHANGED);
    EXPECT_EQ(home->getLifeCountLabel()->getString(), "3");
    EXPECT_FALSE(home->getLifeFull()->isVisible());
    EXPECT_TRUE(home->getLifeTimeLabel()->isVisible());
    EXPECT_EQ(home->getLifeTimeLabel()->getString(), "01:05");

    // A due time already passed shows a whole period.
    user->setRecoverTime(kNow - 5);
    Helper::fireEvent(EVT_LIVES_CHANGED);
    EXPECT_EQ(home->getLifeTimeLabel()->getString(), "05:00");

    user->setLifeTimer(kNow + 3600);
    Helper::fireEvent(EVT_LIVES_CHANGED);
    EXPECT_TRUE(home->getLifeUnlimited()->isVisible());
    EXPECT_FALSE(home->getLifeCountLabel()->isVisible());
    EXPECT_EQ(home->getLifeTimeLabel()->getString(), "60:00");

    // The period ends: full lives, timer cleared, both saved.
    blib::Clock::setDeviceTime(kNow + 3600);
    home->updateLifeIcon();
    EXPECT_EQ(user->getLifeTimer(), 0u);
    EXPECT_EQ(user->getLifeCur(), user->getLifeMax());
    EXPECT_FALSE(home->getLifeUnlimited()->isVisible());
    EXPECT_TRUE(home->getLifeCountLabel()->isVisible());

    // Off the screen the page hears nothing.
    roundTrip();
    Pages::getInstance()->pushScene(blib::Scene::create());
    frames(2);
    user->setCoin(7);
    Helper::fireEvent(EVT_COINS_CHANGED);
    EXPECT_EQ(home->getCoinLabel()->getString(), "1234");
}

// Counts as high as the save holds (a coupon can give any number) stay inside their counters.
TEST_F(HomeTest, CountersOfAnySizeFitTheHud) {
    user->setIsOnClickStage(0);
    Home* home = showHome();
    ASSERT_TRUE(home);
    const blib::Size win = director->getVisibleSize();
    auto box = [](const blib::Node* n) {
        const blib::Size s = n->getContentSize();
        const blib::Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
        return blib::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    };
    for (unsigned v : {5u, 900u, 123456u, 4294967295u}) {
        user->setLifeCur(v);
        user->setCoin(v);
        Helper::fireEvent(EVT_LIVES_CHANGED);
        Helper::fireEvent(EVT_COINS_CHANGED);
        frames(2);
        const blib::Rect life = box(home->getLifeCountLabel()), heart = box(home->getLifeCountLabel()->getParent());
        const blib::Rect coins = box(home->getCoinLabel()), bar = box(home->getCoinLabel()->getParent());
        EXPECT_GE(life.getMinX(), heart.getMinX() - 5) << v;
        EXPECT_LE(life.getMaxX(), heart.getMaxX() + 5) << v;
        EXPECT_GE(life.getMinX(), 0) << v;
        EXPECT_GE(coins.getMinX(), bar.getMinX()) << v;
        EXPECT_LE(coins.getMaxX(), bar.getMaxX()) << v;
        EXPECT_LE(coins.getMaxX(), win.width) << v;
        EXPECT_GT(coins.size.height, 16) << v << ": still readable";
        EXPECT_GT(life.size.height, 16) << v << ": still readable";
    }
    EXPECT_EQ(home->getLifeCountLabel()->getString(), "999+");
    EXPECT_EQ(home->getCoinLabel()->getString(), "4294967295");
}

TEST_F(HomeTest, StageClickNeedsALifeOrUnlimitedLives) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(3);
    Home* home = showHome();
    ASSERT_TRUE(home);
    user->setLifeCur(0);
    home->onClickStage(Home::m_stgPoints[2]);
    EXPECT_EQ(HomeRoutes::s_lastCall, "");
    EXPECT_EQ(user->getCurBattleId(), 0u);
    EXPECT_EQ(home->lastStageId, 0u);

    user->setLifeTimer(kNow + 600);
    home->onClickStage(Home::m_stgPoints[2]);
    EXPECT_EQ(HomeRoutes::s_lastCall, "stage_enter 3");
    EXPECT_EQ(user->getCurBattleId(), 3u);
    EXPECT_EQ(home->lastStageId, 3u);
}

TEST_F(HomeTest, NewStarsAreRebuiltAndRevealedOnReturn) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(2);
    user->setStageStars(1, 2);
    Home* home = showHome();
    ASSERT_TRUE(home);
    StagePoint* p = Home::m_stgPoints[0];
    ASSERT_EQ(p->starNum, 2);
    ASSERT_EQ(p->getStars().size(), 2u);
    EXPECT_FLOAT_EQ(p->getStars()[0]->getRotation(), 30);

    user->setStageStars(1, 3);
    roundTrip();
    ASSERT_EQ(p->starNum, 3);
    ASSERT_EQ(p->getStars().size(), 3u);
    const float cx = p->getContentSize().width / 2;
    EXPECT_FLOAT_EQ(p->getStars()[1]->getPositionX(), cx - 30);
    EXPECT_FLOAT_EQ(p->getStars()[1]->getPositionY(), 5);
    // The reveal starts with every star hidden and shows them one after another.
    for (blib::Sprite* s : p->getStars()) EXPECT_FALSE(s->isVisible());
    frames(60 * 3);
    for (blib::Sprite* s : p->getStars()) {
        EXPECT_TRUE(s->isVisible());
        EXPECT_FLOAT_EQ(s->getScale(), 0.25f);
    }
    // Fewer stored stars than shown are left alone.
    user->setStageStars(1, 1);
    roundTrip();
    EXPECT_EQ(p->starNum, 3);
}

TEST_F(HomeTest, LevelEndFlagsAreConsumedOnce) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(10);
    user->setLifeCur(3);
    Home* home = showHome();
    ASSERT_TRUE(home);

    home->pendingNextStage = true;
    Helper::fireEvent(EVT_CLOUD_DONE);
    frames(60);
    EXPECT_EQ(HomeRoutes::s_lastCall, "") << "waits 1.5 s";
    frames(40);
    EXPECT_EQ(HomeRoutes::s_lastCall, "stage_enter 11");
    EXPECT_FALSE(home->pendingNextStage);
    HomeRoutes::s_lastCall.clear();
    Helper::fireEvent(EVT_CLOUD_DONE);
    frames(120);
    EXPECT_EQ(HomeRoutes::s_lastCall, "");

    home->pendingLife = true;
    livesEvents = 0;
    roundTrip();
    EXPECT_FALSE(home->pendingLife);
    frames(60 * 8);
    EXPECT_EQ(user->getLifeCur(), 4u);
    EXPECT_EQ(livesEvents, 1);
    roundTrip();
    frames(60 * 8);
    EXPECT_EQ(user->getLifeCur(), 4u);
}

TEST_F(HomeTest, RebuildingThePointsKeepsOneMarkerAndOneHolder) {
    user->setIsOnClickStage(0);
    user->setCurStageIdx(5);
    Home* home = showHome();
    ASSERT_TRUE(home);
    home->addWayPoints();
    home->addWayPoints();
    EXPECT_EQ(Home::m_stgPoints.size(), s_pointProtos.size());
    int holders = 0;
    for (blib::Node* c : home->getScrollView()->getInnerContainer()->getChildren())
        holders += c->getTag() == Home::kPointHolderTag;
    EXPECT_EQ(holders, 1);
    ASSERT_TRUE(home->getMarker());
    EXPECT_EQ(home->getMarker()->getParent()->getTag(), Home::kPointHolderTag);
    roundTrip();
    EXPECT_EQ(home->getMarker()->getParent(), Home::m_stgPoints[5]);
}

TEST_F(HomeTest, WiderWindowShiftsThePointsButNotTheDecorations) {
    user->setIsOnClickStage(0);
    // The frame is 640 × 1136: a design of the same shape, 720 wide.
    director->setDesignResolutionSize(720, 720.0f * 1136 / 640);
    Home* home = showHome();
    ASSERT_TRUE(home);
    for (size_t i : {size_t(0), size_t(20), Home::m_stgPoints.size() - 1}) {
        EXPECT_FLOAT_EQ(Home::m_stgPoints[i]->getPositionX(), s_pointProtos[i].x + 40) << i;
        EXPECT_FLOAT_EQ(Home::m_stgPoints[i]->getPositionY(), s_pointProtos[i].y) << i;
    }
    bool sawFirewheel = false;
    for (blib::Node* c : home->getScrollView()->getInnerContainer()->getChildren())
        if (auto* a = dynamic_cast<blib::SkeletonAnimation*>(c); a && a->getPosition() == blib::Vec2(100, 4990))
            sawFirewheel = true;
    EXPECT_TRUE(sawFirewheel);
    EXPECT_FLOAT_EQ(home->getScrollView()->getInnerContainerSize().width, 720);
}

TEST_F(HomeTest, GoingBackToTheStartDropsThePageAndTheNextVisitBuildsAFreshMap) {
    user->setIsOnClickStage(0);
    director->runWithScene(blib::Scene::create());
    frames(1);
    Pages::getInstance()->pushScene(Home::scene(nullptr));
    frames(2);
    auto* first = dynamic_cast<Home*>(Pages::getInstance()->getRegistered(PAGE_HOME));
    ASSERT_TRUE(first);
    first->retain();  // only to tell the next page from this one
    Pages::getInstance()->backScene(true);
    frames(2);
    EXPECT_FALSE(Pages::getInstance()->isRegistered(PAGE_HOME));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    EXPECT_TRUE(Home::m_stgPoints.empty()) << "no pointer outlives the page";

    int called = 0;
    Pages::getInstance()->pushScene(Home::scene([&called] { ++called; }));
    frames(2);
    auto* second = dynamic_cast<Home*>(Pages::getInstance()->getRegistered(PAGE_HOME));
    ASSERT_TRUE(second);
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_HOME));
    EXPECT_EQ(Home::m_stgPoints.size(), s_pointProtos.size());
    EXPECT_EQ(Home::m_stgPoints[0]->getParent()->getParent()->getParent(), second->getScrollView())
        << "the points are the new page's";
    roundTrip();
    EXPECT_EQ(called, 1) << "the callback runs on the first entry only";
}

TEST_F(HomeTest, CloudsComeInTwosToFivesAndLeaveTheMap) {
    user->setIsOnClickStage(0);
    // Three minutes of map time with nothing looked at: the frames need not be drawn.
    director->setDrawOnDemand(true);
    Home* home = showHome();
    ASSERT_TRUE(home);
    // Only the clouds made here: the page's own 5 s timer stays out of the count.
    ASSERT_TRUE(home->isScheduled("home_clouds"));
    home->unschedule("home_clouds");
    blib::Node* inner = home->getScrollView()->getInnerContainer();
    auto count = [inner](int z) {
        int n = 0;
        for (blib::Node* c : inner->getChildren()) n += c->getLocalZOrder() == z;
        return n;
    };
    for (int seed = 1; seed <= 6; ++seed) {
        blib::Random::seed(unsigned(seed));
        home->createCloud(0);
        const int clouds = count(30);
        EXPECT_GE(clouds, 2);
        EXPECT_LE(clouds, 5);
        EXPECT_EQ(count(29), clouds) << "one shadow per cloud";
        for (blib::Node* c : inner->getChildren())
            if (c->getLocalZOrder() == 30) {
                const float x = c->getPositionX();
                EXPECT_TRUE(x == -150 || x == 640 + 150) << x;
            }
        frames(60 * 31);
        EXPECT_EQ(count(30) + count(29), 0) << "all gone after at most 30 s";
    }
}

// Every dialog the map opens dims the whole map behind it to about half, and the map is bright again once
// it has closed (a pixel left of every panel, near the bottom of the screen).
TEST_F(HomeTest, DialogsOverTheMapDimIt) {
    Hosts::create_instance();
    ASSERT_TRUE(PageSign::loadSignCfg());
    ASSERT_TRUE(showHome());
    auto pixel = [&] {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
        const uint8_t* p = &px[(size_t(h - 36) * w + 20) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    frames(1);
    const auto bare = pixel();
    ASSERT_GT(bare[0] + bare[1] + bare[2], 300) << "the probe pixel is a light part of the map";
    const struct {
        const char* name;
        void (*open)();
        PAGE_TAG tag;
    } cases[] = {
        {"sign", [] { HomeRoutes::openSign(); }, PAGE_SIGN},
        {"sign again", [] { HomeRoutes::openSign(); }, PAGE_SIGN},
        {"coupon", [] { HomeRoutes::openCDKey(); }, PAGE_CDKEY},
        {"shop", [] { HomeRoutes::openItem(); }, PAGE_ITEM},
        {"stage entry", [] { HomeRoutes::openStageEnter(1); }, PAGE_STAGE_ENTER},
        {"gate", [] { HomeRoutes::openUnlockStage(20); }, PAGE_UNLOCK_STAGE},
    };
    for (const auto& c : cases) {
        c.open();
        ASSERT_TRUE(Pages::getInstance()->isOpened(c.tag)) << c.name;
        frames(30);
        const auto dimmed = pixel();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(dimmed[k], bare[k] / 2, 3) << c.name << " channel " << k;
        Pages::getInstance()->close(c.tag);
        frames(1);
        EXPECT_EQ(pixel(), bare) << c.name << " closed";
    }
    Hosts::destory_instance();
}

// The options panel fans out of its corner button over a dark veil: everything else on the map, the
// counters and the side buttons included, lies under it, dimmed and out of reach of touches (the coupon
// button sits on the panel's background, the others outside it).
TEST_F(HomeTest, TheOptionsPanelCoversTheWholeHud) {
    user->setIsOnClickStage(0);
    ASSERT_TRUE(showHome());
    auto brightness = [&](const blib::Vec2& at) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(view->sdlRenderer()->readFrame(px, w, h));
        const uint8_t* p = &px[(size_t(h - 1 - int(at.y)) * w + size_t(at.x)) * 4];
        return p[0] + p[1] + p[2];
    };
    const struct {
        const char* name;
        blib::Vec2 at;
    } hud[] = {
        {"life counter", {150, 1098}}, {"coin counter", {448, 1098}}, {"shop", {576, 1000}},
        {"friends", {576, 880}},       {"sign-in", {576, 640}},       {"coupon", {192, 60}},
    };
    frames(1);
    std::vector<int> bare;
    for (const auto& b : hud) bare.push_back(brightness(b.at));

    tapAt({40, 40});
    ASSERT_TRUE(PageOption::s_instance);
    frames(30);
    // The veil lets about a fifth of what lies under it through; anything drawn over it would not darken.
    for (size_t i = 0; i < std::size(hud); ++i) {
        ASSERT_GT(bare[i], 100) << hud[i].name << " is not a dark part of the screen";
        EXPECT_LT(brightness(hud[i].at), bare[i] * 0.5) << hud[i].name << " is dimmed";
    }
    view->present();
    EXPECT_TRUE(view->saveScreenshot(std::string(BLIB_BINARY_DIR) + "/tests/screens/home/home_options.png"));

    // A tap on the coupon lands on the panel's background: nothing opens and the panel stays.
    HomeRoutes::s_lastCall.clear();
    tapAt({192, 60});
    frames(30);
    EXPECT_EQ(HomeRoutes::s_lastCall, "");
    EXPECT_TRUE(PageOption::s_instance);
    // A tap on the shop is outside the panel: the panel folds, and the shop does not open.
    tapAt({576, 1000});
    EXPECT_EQ(HomeRoutes::s_lastCall, "");
    frames(30);
    EXPECT_FALSE(PageOption::s_instance);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_ITEM));
}

// On a fresh save the sign-in page closing over the map starts the tutorial's first hint, pointing at the
// first stage; the hint is shown once, so the next closing shows nothing.
TEST_F(HomeTest, ClosingTheSignInPagePointsAtTheFirstStage) {
    Hosts::create_instance();
    TutorialMgr::create_instance();
    ASSERT_TRUE(PageSign::loadSignCfg());
    user->setIsOnClickStage(1);
    Home* home = showHome();
    ASSERT_TRUE(home);
    auto hints = [&] {
        std::vector<PageTutorial*> found;
        for (blib::Node* c : home->getChildren())
            if (auto* t = dynamic_cast<PageTutorial*>(c)) found.push_back(t);
        return found;
    };
    HomeRoutes::openSign();
    frames(30);
    EXPECT_TRUE(hints().empty()) << "no hint while the sign-in page is up";
    Pages::getInstance()->close(PAGE_SIGN);
    frames(1);
    ASSERT_EQ(hints().size(), 1u);
    EXPECT_TRUE(HomeRoutes::s_lastReached);
    EXPECT_EQ(user->getIsOnClickStage(), 0u);
    const blib::Vec2 finger = hints()[0]->getFinger()->convertToWorldSpace({0, 0});
    const blib::Vec2 first = worldOf(Home::m_stgPoints.front());
    EXPECT_NEAR(finger.x, first.x, 0.5f);
    EXPECT_NEAR(finger.y, first.y, 0.5f);

    tapAt({600, 300});
    frames(1);
    EXPECT_TRUE(hints().empty()) << "a tap ends the hint";
    HomeRoutes::openSign();
    frames(30);
    Pages::getInstance()->close(PAGE_SIGN);
    frames(1);
    EXPECT_TRUE(hints().empty());
    EXPECT_FALSE(HomeRoutes::s_lastReached);
    TutorialMgr::destory_instance();
    Hosts::destory_instance();
}

// When no sign-in page comes over the map (today already collected, or a device clock on day 0, the day a
// fresh save counts as collected), the first hint plays as the map first shows: its flag is spent, so the
// first-touch block opens stage 1 once and the next launch's map takes touches normally.
TEST_F(HomeTest, WithoutASignInPageTheFirstHintPlaysWhenTheMapShows) {
    Hosts::create_instance();
    Hosts::setTimeRequest([](const char*, Net::TimeCallback) {});
    TutorialMgr::create_instance();
    const unsigned today = Hosts::getDays(kNow, 0);
    const struct {
        const char* name;
        unsigned clock;
        unsigned lastSign;
        bool hint;
    } cases[] = {
        {"device clock on day 0", 100, 0, true},
        {"collected today", kNow, today, true},
        {"not collected today: the sign-in page comes first", kNow, today - 1, false},
    };
    for (const auto& c : cases) {
        blib::Clock::setDeviceTime(c.clock);
        user->setIsOnClickStage(1);
        user->setLastSignTime(c.lastSign);
        Home* home = showHome();
        ASSERT_TRUE(home) << c.name;
        auto hints = [&home] {
            int n = 0;
            for (blib::Node* child : home->getChildren()) n += dynamic_cast<PageTutorial*>(child) && child->isVisible();
            return n;
        };
        EXPECT_EQ(hints(), c.hint ? 1 : 0) << c.name;
        EXPECT_EQ(user->getIsOnClickStage(), c.hint ? 0u : 1u) << c.name;
        EXPECT_TRUE(home->getFirstTouchBlock()) << c.name << ": the first touch is still stage 1's";
        if (c.hint) {
            tapAt({600, 700});
            EXPECT_EQ(HomeRoutes::s_lastCall, "stage_enter 1") << c.name;
            EXPECT_EQ(hints(), 0) << c.name << ": the touch ended the hint";
        }
        relaunch();
        home = showHome();
        ASSERT_TRUE(home);
        EXPECT_EQ(home->getFirstTouchBlock() != nullptr, !c.hint) << c.name << " after a restart";
        relaunch();
    }
    TutorialMgr::destory_instance();
    Hosts::setTimeRequest(nullptr);
    Hosts::destory_instance();
}
