#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/screens/Failure.h"
#include "game/screens/PagePause.h"
#include "game/screens/Win.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "tests/battle/end/EndLevel.h"
#include "tests/support/LevelOnScreen.h"

namespace {
class ShowResultTest : public EndLevel {
protected:
    blib::PhysicsBody* topBody() const { return battle->world()->getBodyOf(battle->topNode()); }
    size_t inBins() const {
        size_t n = 0;
        for (const auto& bin : battle->bins()) n += bin.size();
        return n;
    }
};
}  // namespace

TEST_F(ShowResultTest, AWinLetsTheBoardFallThenFiresTheLauncherThenEmptiesTheBinsBeforeTheResult) {
    ASSERT_TRUE(open(proto(MODE_TOPING, {1, 2, 3, 4})));
    std::set<int32_t> board;
    for (const auto& [id, b] : battle->stage->blibs) board.insert(b->id);
    ASSERT_EQ(board.size(), 21u);
    const unsigned launcher = battle->stage->getLeftWaitCnt();
    ASSERT_EQ(launcher, 4u);

    battle->state = WON;
    battle->showResult();
    // Out of the model and in the air; the top edge opens so that nothing is held up there.
    EXPECT_TRUE(battle->stage->blibs.empty());
    EXPECT_EQ(battle->fallingIds, board);
    EXPECT_FALSE(topBody()->isEnabled());
    EXPECT_FALSE(battle->resultShown);

    // Phase by phase, each begins only when the one before has landed. The level-end check asks for the
    // result again whenever nothing is in the air; here the loop does so too, in case it has not.
    std::set<int32_t> launcherIds;
    for (const BLIB* b : battle->stage->readyBlibs) launcherIds.insert(b->id);
    for (const BLIB* b : battle->stage->waitBlibs) launcherIds.insert(b->id);
    bool sawShots = false, sawBins = false;
    size_t caught = 0;
    uint32_t scoreBeforeBins = 0;
    for (int i = 0; i < 60 * 30 && !battle->resultShown; ++i) {
        frame();
        if (battle->canShowResult()) battle->showResult();
        const bool shooting = std::any_of(battle->fallingIds.begin(), battle->fallingIds.end(),
                                          [&](int32_t id) { return launcherIds.count(id) > 0; });
        if (!sawShots && shooting) {
            // The whole board has landed in the bins; now the launcher's bubbles go up.
            EXPECT_EQ(inBins(), board.size());
            EXPECT_TRUE(topBody()->isEnabled());
            EXPECT_FALSE(battle->started);
            EXPECT_EQ(battle->fallingIds, launcherIds);
            EXPECT_EQ(battle->current(), nullptr);
            EXPECT_EQ(battle->stage->getLeftWaitCnt(), 0u);
            sawShots = true;
        } else if (sawShots && !sawBins && inBins() == 0) {
            // Every shot came down into a bin; the bins are thrown up at once, the paddle goes.
            caught = battle->fallingIds.size();
            EXPECT_EQ(caught, board.size() + launcher);
            EXPECT_FALSE(battle->apronNode()->isVisible());
            EXPECT_EQ(battle->apronNode()->getTag(), 0);
            scoreBeforeBins = battle->score;
            sawBins = true;
        }
    }
    ASSERT_TRUE(sawShots);
    ASSERT_TRUE(sawBins);
    ASSERT_TRUE(battle->resultShown);
    EXPECT_TRUE(battle->fallingIds.empty());
    // Each bubble thrown up from a bin bursts for 100.
    EXPECT_EQ(battle->score - scoreBeforeBins, 100 * caught);
    EXPECT_EQ(battle->shotsLeft, 26);  // 30 less the four bonus shots
}

TEST_F(ShowResultTest, AWinOnABoardTallerThanTheScreenEndsWithEverythingDownAndTheResultSaved) {
    // Fifteen full rows: the top six stand above the screen, over the side walls' tops, when the level is
    // won and the whole board is let fall.
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t r = 0; r < 15; ++r) rows.emplace_back(r % 2 == 0 ? 11 : 10, 1 + r % 5);
    STAGE_PROTO p = BattleHarness::proto(rows, LONG_FIRST, {1, 2, 3});
    p.starScores = {1000000, 2000000, 3000000};
    ASSERT_TRUE(open(p));
    ASSERT_EQ(battle->firstBodyRow(), 6);
    std::set<int32_t> board;
    for (const auto& [id, b] : battle->stage->blibs) board.insert(b->id);
    battle->state = WON;
    battle->showResult();
    auto boardFalling = [&] {
        return std::any_of(board.begin(), board.end(), [&](int32_t id) { return battle->fallingIds.count(id) > 0; });
    };
    for (int i = 0; i < 60 * 20 && boardFalling(); ++i) {
        frame();
        if (battle->canShowResult()) battle->showResult();
    }
    ASSERT_FALSE(boardFalling());
    EXPECT_EQ(inBins(), board.size()) << "every bubble of the board lands in a bin";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(battle->fallingIds.empty());
    EXPECT_EQ(data()->getStageScore(p.id), battle->score);
}

TEST_F(ShowResultTest, ABubbleThatFallsPastTheBinsIsCountedAsFallenAndTheResultComes) {
    ASSERT_TRUE(open(proto(MODE_TOPING, {})));
    // Outside the left wall, falling: no bin can catch it.
    BLIB* stray = BLIB::create(900, {0, 2, 0, 0, 0});
    const blib::RefPtr<BLIB> watch(stray);
    battle->addChild(stray, 2);
    stray->setPosition(-80, 300);
    stray->addPhysicsBody();
    stray->body->setTag(BLIB::TAG_CLEARED);
    stray->body->setCategoryBitmask(2);
    stray->body->setCollisionBitmask(2);
    stray->body->setContactTestBitmask(2);
    stray->body->setGravityEnable(true);
    stray->body->setNodeFollows(true);
    battle->fallingIds.insert(stray->id);
    ASSERT_TRUE(end(WON));
    EXPECT_TRUE(battle->fallingIds.empty());
    EXPECT_EQ(stray->getParent(), nullptr);
}

TEST_F(ShowResultTest, ATimedWinAddsOneBonusBubblePerSecondLeftRoundedAndCountsTheClockDown) {
    struct Case {
        float timeLeft;
        size_t added;
    };
    for (const Case c : {Case{4.4f, 4}, Case{4.6f, 5}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.timeLeft);
        fresh();
        ASSERT_TRUE(open(proto(MODE_TIMING, {1, 2}, 0)));
        battle->timeLeft = c.timeLeft;
        // Unlimited shots: the two loaded bubbles are random, the defined ones still wait behind them.
        const size_t ready = battle->stage->readyBlibs.size() + battle->stage->waitBlibs.size();
        // The board is cleared already; only the launcher is left.
        std::vector<BLIB*> board;
        for (const auto& [id, b] : battle->stage->blibs) board.push_back(b);
        battle->clearBlibs(board);
        battle->blibBlowUp(board, nullptr);
        battle->state = WON;
        for (int i = 0; i < 120 && !battle->canShowResult(); ++i) frame();
        battle->showResult();
        EXPECT_EQ(battle->fallingIds.size(), ready + c.added);
        // One shot every 0.1 s takes a second off the clock while it has any.
        seconds(0.1 * double(ready + c.added) + 0.05);
        EXPECT_EQ(battle->timeLeft, 0.0f);
        if (c.timeLeft > 0) {
            EXPECT_EQ(battle->timeLabel()->getString(), "0");
        }
        EXPECT_TRUE(settle());
    }
}

TEST_F(ShowResultTest, TheBestScoreAndMaxScoreOnlyGrowAndTheLeaderboardGetsTheNewTotal) {
    struct Case {
        unsigned best;
        uint32_t score;
        unsigned maxBefore;
        unsigned maxAfter;
        bool uploaded;
    };
    for (const Case c : {Case{0, 500, 1000, 1500, true}, Case{800, 500, 3000, 3000, false},
                         Case{300, 500, 900, 1100, true}, Case{500, 500, 900, 900, false}}) {
        SCOPED_TRACE(testing::Message() << "best " << c.best << " score " << c.score);
        fresh();
        data()->setStageScore(7, c.best);
        data()->setMaxScore(c.maxBefore);
        ASSERT_TRUE(open(proto()));
        battle->score = c.score;
        // A loss records the best score as a win does.
        ASSERT_TRUE(end(LOST));
        EXPECT_EQ(data()->getStageScore(7), std::max(c.best, c.score));
        EXPECT_EQ(data()->getMaxScore(), c.maxAfter);
        const auto uploads = leaderboard();
        ASSERT_EQ(uploads.size(), c.uploaded ? 1u : 0u);
        if (c.uploaded) {
            EXPECT_NE(uploads[0].find(std::to_string(c.maxAfter)), std::string::npos) << uploads[0];
        }
        // A loss leaves stars and the frontier alone.
        EXPECT_EQ(data()->getStageStars(7), 0u);
        EXPECT_EQ(data()->getCurStageIdx(), 0u);
        EXPECT_EQ(analytics("missionFailed"), 1);
    }
}

TEST_F(ShowResultTest, TheFirstWinMovesTheFrontierByOneUpToTheLastPointAndStoresTheStars) {
    struct Case {
        unsigned storedStars;
        unsigned starCount;
        unsigned frontier;
        unsigned frontierAfter;
        unsigned starsAfter;
    };
    // A stage behind the frontier won without a star (none stored) was passed before, and one beyond it
    // (started from the command line) is not the frontier's to pass: the frontier stays for both.
    for (const Case c : {Case{0, 1, 6, 7, 1}, Case{2, 3, 6, 6, 3}, Case{0, 2, 11, 11, 2}, Case{3, 1, 6, 6, 3},
                         Case{0, 0, 9, 9, 0}, Case{0, 0, 6, 7, 0}, Case{0, 1, 3, 3, 1}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.storedStars << " frontier " << c.frontier);
        fresh();
        // Point i holds stage i + 1: stage 7 is point 6; with the frontier on the last point, stage 7 is
        // there.
        for (size_t i = 0; i < s_pointProtos.size(); ++i) s_pointProtos[i].stageId = uint32_t(i + 1);
        if (c.frontier == 11) std::swap(s_pointProtos[6].stageId, s_pointProtos[11].stageId);
        if (c.storedStars) data()->setStageStars(7, c.storedStars);
        data()->setCurStageIdx(c.frontier);
        ASSERT_TRUE(open(proto(MODE_TOPING, {})));
        battle->starCount = c.starCount;
        ASSERT_TRUE(end(WON));
        EXPECT_EQ(data()->getCurStageIdx(), c.frontierAfter);
        EXPECT_EQ(data()->getStageStars(7), c.starsAfter);
        EXPECT_EQ(analytics("missionCompleted"), 1);
    }
}

TEST_F(ShowResultTest, ThreeNewStarsPromiseALifeOnlyBelowTheMaximumAndOutsideAnUnlimitedPeriod) {
    struct Case {
        unsigned starCount;
        unsigned storedStars;
        unsigned lives;
        unsigned lifeTimer;
        bool pending;
    };
    for (const Case c : {Case{3, 0, 4, 0, true}, Case{3, 2, 4, 0, true}, Case{3, 0, 5, 0, false},
                         Case{3, 0, 4, 5000, false}, Case{2, 0, 4, 0, false}, Case{3, 3, 4, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.starCount << " stars over " << c.storedStars << ", lives "
                                        << c.lives << ", timer " << c.lifeTimer);
        fresh();
        if (c.storedStars) data()->setStageStars(7, c.storedStars);
        data()->setLifeCur(c.lives);
        data()->setLifeTimer(c.lifeTimer);
        ASSERT_TRUE(open(proto(MODE_TOPING, {})));
        // A shot was fired: leaving would promise a life for another reason.
        battle->shotsFired = 1;
        battle->starCount = c.starCount;
        ASSERT_TRUE(end(WON));
        EXPECT_EQ(home->pendingLife, c.pending);
    }
}

TEST_F(ShowResultTest, TheResultPageOpensOneSecondAfterTheEndAndOnlyOnce) {
    for (BattleState how : {WON, LOST}) {
        SCOPED_TRACE(how);
        fresh();
        ASSERT_TRUE(open(proto(MODE_TOPING, {})));
        int opened = 0;
        int owner = 0;
        Helper::regEventListener(
            EVT_PAGE_OPENED,
            [&](blib::EventCustom* e) {
                const auto tag = eventValue(e->getUserData());
                if (tag == PAGE_WIN || tag == PAGE_FAILURE) ++opened;
            },
            &owner);
        ASSERT_TRUE(end(how));
        const PAGE_TAG tag = how == WON ? PAGE_WIN : PAGE_FAILURE;
        battle->showResult();
        frame(58);
        EXPECT_FALSE(isOpen(tag));
        frame(3);
        EXPECT_TRUE(isOpen(tag));
        // The level handed itself to the page before it came on screen.
        if (how == WON) {
            ASSERT_NE(page<Win>(tag), nullptr);
            EXPECT_EQ(page<Win>(tag)->battle, battle);
        } else {
            ASSERT_NE(page<Failure>(tag), nullptr);
            EXPECT_EQ(page<Failure>(tag)->battle, battle);
        }
        battle->showResult();
        seconds(2);
        EXPECT_EQ(opened, 1);
        Helper::unregEventListener(&owner, 0);
    }
}

TEST_F(ShowResultTest, ReplayLeavesAtOnceAndForgetsTheLevelAndItsPages) {
    ASSERT_TRUE(open(proto(MODE_TOPING, {})));
    ASSERT_TRUE(end(WON));
    seconds(1.1);
    ASSERT_TRUE(isOpen(PAGE_WIN));
    Pages::getInstance()->getPageByTag<PagePause>(PAGE_PAUSE);
    Pages::getInstance()->getPageByTag<Failure>(PAGE_FAILURE);
    battle->shotsFired = 1;
    battle->leave(nullptr);
    EXPECT_TRUE(Battle::isRePlay);
    EXPECT_FALSE(battle->started);
    for (PAGE_TAG tag : {PAGE_BATTLE, PAGE_PAUSE, PAGE_WIN, PAGE_FAILURE})
        EXPECT_FALSE(isRegistered(tag)) << tag;
    EXPECT_TRUE(isRegistered(PAGE_HOME));
    EXPECT_FALSE(home->pendingLife);
    frame();
    EXPECT_EQ(director->getRunningScene(), base);
    EXPECT_EQ(blib::test::levelOnScreen(), nullptr);
}

TEST_F(ShowResultTest, LeavingToTheMapGoesBehindTheCloudAndTellsTheMapWhatToDo) {
    struct Case {
        uint16_t stage;
        unsigned frontier;
        uint16_t shotsFired;
        bool nextStage;
        bool life;
    };
    // The stage right before the frontier opens the frontier's entry on the map, except stages 1 and 2 and
    // a frontier on a gate (every 20th point); no shot fired gives the life back.
    for (const Case c :
         {Case{10, 10, 3, true, false}, Case{10, 20, 3, false, false}, Case{19, 20, 1, false, false},
          Case{2, 2, 1, false, false}, Case{21, 22, 0, true, true}, Case{9, 10, 0, false, true}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " frontier " << c.frontier);
        fresh();
        s_pointProtos.assign(30, STAGE_POINT_PROTO{});
        data()->setCurStageIdx(c.frontier);
        STAGE_PROTO p = proto(MODE_TOPING, {});
        p.id = c.stage;
        ASSERT_TRUE(open(p));
        battle->shotsFired = c.shotsFired;
        int cloudDone = 0;
        int owner = 0;
        Helper::regEventListener(
            EVT_CLOUD_DONE, [&](blib::EventCustom*) { ++cloudDone; }, &owner);
        blib::Node* button = blib::Node::create();
        battle->leave(button);
        EXPECT_FALSE(Battle::isRePlay);
        EXPECT_EQ(home->pendingNextStage, c.nextStage);
        EXPECT_EQ(home->pendingLife, c.life);
        auto* cloud = dynamic_cast<blib::SkeletonAnimation*>(
            Helper::getNotificationNode()->getChildByName("cloudSpine"));
        ASSERT_NE(cloud, nullptr);
        EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
        // The level stays under the cloud until it has closed over the screen.
        EXPECT_TRUE(isRegistered(PAGE_BATTLE));
        for (int i = 0; i < 600 && isRegistered(PAGE_BATTLE); ++i) frame();
        EXPECT_FALSE(isRegistered(PAGE_BATTLE));
        EXPECT_EQ(cloudDone, 0);
        for (int i = 0; i < 600 && cloudDone == 0; ++i) frame();
        EXPECT_EQ(cloudDone, 1);
        EXPECT_EQ(director->getRunningScene(), base);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        frame(2);
        EXPECT_EQ(Helper::getNotificationNode()->getChildByName("cloudSpine"), nullptr);
        Helper::unregEventListener(&owner, 0);
    }
}
