/*
 * Exercises the win, failure and pause pages over a running level: what they display, and what
 * their buttons do to coins, lives, settings and the level itself. A test sets the player's data
 * first, opens a level, ends or pauses it, waits for the page, then taps its buttons and reads the
 * outcome from the page, the saved data and the recorded analytics. Tests that loop over cases
 * call fresh() first in each round, so one case's purchases and pages do not leak into the next.
 * After a replay the level is a new object, so battle has to be pointed at it again before further
 * use.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "game/app/StartScene.h"
#include "game/screens/Failure.h"
#include "game/screens/PagePause.h"
#include "game/screens/PageShared.h"
#include "game/screens/Win.h"
#include "game/ui/Confirm.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "host/ShareSDK.h"
#include "tests/battle/end/EndLevel.h"
#include "tests/support/LevelOnScreen.h"

namespace {
// Compares frame objects, not names: the sprite must hold the very frame the cache keeps under
// that name. A null sprite gives false, so the check fails instead of crashing.
bool shows(const blib::Sprite* s, const char* frame) {
    return s && s->getSpriteFrame() == blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
}

class ResultPagesTest : public EndLevel {
protected:
    // Ends the level and waits for its page.
    template <class T>
    T* resultPage(BattleState how) {
        // A level that will not end yields null, which the caller's ASSERT_NE turns into a stop
        // before the page is used.
        if (!end(how)) return nullptr;
        // The page opens one second after the end; the extra 0.1 s is a margin of a few frames.
        seconds(1.1);
        // The tag follows from the state, so T must match it: Win with WON, Failure with LOST.
        return page<T>(how == WON ? PAGE_WIN : PAGE_FAILURE);
    }
    // A counter the scheduler advances every frame on the level, as its own timers are.
    void countFrames() {
        // Resetting here lets a test start counting at a chosen moment, for example when the level
        // is already paused.
        ticks = 0;
        battle->schedule([this](float) { ++ticks; }, "test_ticks");
    }
    // A new level page opened since `opened` (the count of level pages opened) and is on screen.
    bool newLevelSince(int opened) {
        // Waits at most 240 frames and stops as soon as the count moves. When no level is expected
        // the whole wait runs out, which is what shows that none opened.
        for (int i = 0; i < 240 && levelsOpened == opened; ++i) frame();
        frame();
        return levelsOpened > opened && blib::test::levelOnScreen();
    }
    blib::Button* confirmButton(PAGE_TAG tag, bool ok) const {
        auto* confirm = page<Confirm>(tag);
        return confirm ? (ok ? confirm->getConfirmButton() : confirm->getCancelButton()) : nullptr;
    }
    int ticks = 0;
};
}  // namespace

TEST_F(ResultPagesTest, TheFailurePageNamesWhatWasMissingForEachMode) {
    struct Case {
        // The strings are what the page should show: count is the text of a label, while target,
        // unit, reason and icon are sprite frame names.
        StageMode mode;
        const char* target;
        const char* count;
        const char* unit;
        const char* reason;
        const char* icon;
        bool sunk = false;  // lost at the descending board's line rather than for want of shots
    };
    // The counts 3 and 4 are the rescueLeft and topCount set below, and the 2 for the clearing
    // modes comes from the level itself. The descending mode appears twice because its reason
    // depends on how it was lost: to_dead_1 normally, to_dead_3 when sunk.
    for (const Case c : {Case{MODE_SAVING, "to_left_save", "3", "ti_cnt", "to_dead_1", "sb_ball"},
                         Case{MODE_TOPING, "to_left_collect", "4", "ti_cnt", "to_dead_1", "sb_ball"},
                         Case{MODE_TIMING, "to_left_clear", "2", "ti_row", "to_dead_2", "sb_time"},
                         Case{MODE_DOWNING, "to_left_clear", "2", "ti_row", "to_dead_1", "sb_ball"},
                         Case{MODE_DOWNING, "to_left_clear", "2", "ti_row", "to_dead_3", "sb_ball", true}}) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.reason);
        fresh();
        ASSERT_TRUE(open(proto(c.mode)));
        // The two counters get different values, so a page that read the wrong one for its mode
        // would show the wrong number.
        battle->stage->rescueLeft = 3;
        battle->stage->topCount = 4;
        Failure* failure = nullptr;
        if (c.sunk) {
            // The board's bottom under the line while the player aims: the level-end check loses it there.
            battle->fieldNode()->setPositionY(battle->fieldNode()->getPositionY() - 700);
            battle->checkGameOver();
            // The loss must be found by the check itself. That is why this branch repeats the
            // settling and the wait instead of using resultPage(), which would end the level by
            // its own request.
            ASSERT_EQ(battle->state, LOST);
            ASSERT_TRUE(settle());
            seconds(1.1);
            failure = page<Failure>(PAGE_FAILURE);
        } else {
            failure = resultPage<Failure>(LOST);
        }
        ASSERT_NE(failure, nullptr);
        frame(2);
        EXPECT_TRUE(shows(failure->getTargetIcon(), c.target));
        EXPECT_EQ(failure->getCountLabel()->getString(), c.count);
        EXPECT_TRUE(shows(failure->getUnit(), c.unit));
        EXPECT_TRUE(shows(failure->getReason(), c.reason));
        // The icon and the price are reached as children of the button's normal image, by tags 1
        // and 4.
        blib::Sprite* image = failure->getContinueButton()->getRendererNormal();
        EXPECT_TRUE(shows(image->getChildByTag<blib::Sprite*>(1), c.icon));
        EXPECT_EQ(image->getChildByTag<LabelNum*>(4)->getString(), "100");
        ASSERT_NE(failure->getModeSpine(), nullptr);
        EXPECT_EQ(failure->getModeSpine()->getPosition(), blib::Vec2(0, 80));
        // The title letters land one after another.
        seconds(2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(failure->getLetter(i)->isVisible()) << i;
            EXPECT_FLOAT_EQ(failure->getLetter(i)->getScale(), 1) << i;
        }
    }
}

TEST_F(ResultPagesTest, AContinueCostsAHundredCoinsAndOnlyTheShotContinuesAreReported) {
    for (StageMode mode : {MODE_SAVING, MODE_TOPING, MODE_TIMING, MODE_DOWNING}) {
        SCOPED_TRACE(mode);
        fresh();
        // 130 coins pay for one continue at 100 and leave 30, so a double charge or a wrong price
        // would show.
        data()->setCoin(130);
        ASSERT_TRUE(open(proto(mode)));
        Failure* failure = resultPage<Failure>(LOST);
        ASSERT_NE(failure, nullptr);
        int coinsChanged = 0;
        int owner = 0;
        // The address of owner identifies this listener for its removal. The callback writes to a
        // local of this loop round, so it has to be unregistered before the round ends.
        Helper::regEventListener(
            EVT_COINS_CHANGED, [&](blib::EventCustom*) { ++coinsChanged; }, &owner);
        seconds(0.5);
        // The level's music was paused with its end; the continue brings it back.
        Audio::getInstance()->playMusic("m_home.mp3", true);
        tap(failure->getContinueButton());
        EXPECT_EQ(data()->getCoin(), 30u);
        EXPECT_EQ(coinsChanged, 1);
        // The continue is paid for in all four modes, but the analytics event is expected only for
        // the saving and topping ones.
        const bool shotContinue = mode == MODE_SAVING || mode == MODE_TOPING;
        EXPECT_EQ(analytics("continue_to_battle"), shotContinue ? 1 : 0);
        seconds(0.5);
        EXPECT_FALSE(isOpen(PAGE_FAILURE));
        // The page stays registered for the level's next loss.
        EXPECT_TRUE(isRegistered(PAGE_FAILURE));
        EXPECT_EQ(Audio::getInstance()->getMusicFile(), "m_battle.mp3");
        Helper::unregEventListener(&owner, 0);
    }
}

TEST_F(ResultPagesTest, WithoutEnoughCoinsTheContinueIsRefusedAndSaysSo) {
    // One coin short of the price of 100, the closest balance that must still be refused.
    data()->setCoin(99);
    ASSERT_TRUE(open(proto(MODE_TIMING)));
    Failure* failure = resultPage<Failure>(LOST);
    ASSERT_NE(failure, nullptr);
    seconds(0.5);
    tap(failure->getContinueButton());
    EXPECT_EQ(data()->getCoin(), 99u);
    EXPECT_EQ(analytics("continue_to_battle"), 0);
    seconds(0.5);
    EXPECT_TRUE(isOpen(PAGE_FAILURE));
    blib::Node* scene = director->getRunningScene();
    // The notice hangs on the running scene under tag 212, not on the failure page, so it can go
    // while the page stays open.
    ASSERT_NE(scene->getChildByTag(212), nullptr);
    // A tap anywhere takes the notice away; the page is as it was.
    tapAt({320, 100});
    frame();
    EXPECT_EQ(scene->getChildByTag(212), nullptr);
    EXPECT_TRUE(isOpen(PAGE_FAILURE));
    EXPECT_EQ(data()->getCoin(), 99u);
}

TEST_F(ResultPagesTest, TheWinPageShowsTheStarsEarnedAndCountsTheScoreUpToTheNewBest) {
    for (unsigned stars : {0u, 2u, 3u}) {
        SCOPED_TRACE(stars);
        fresh();
        ASSERT_TRUE(open(proto(MODE_TOPING, {})));
        // Set by hand before the level ends, so the stars shown do not depend on the score the
        // level reaches.
        battle->starCount = stars;
        Win* win = resultPage<Win>(WON);
        ASSERT_NE(win, nullptr);
        // The level stored its new best before the page opened; the score starts from 0.
        ASSERT_GT(battle->score, 0u);
        EXPECT_EQ(win->getBestLabel()->getString(), std::to_string(battle->score));
        EXPECT_NE(win->getScoreLabel()->getString(), std::to_string(battle->score));
        // Long enough for the score to finish counting and for the letters and stars to arrive.
        seconds(6);
        EXPECT_EQ(win->getScoreLabel()->getString(), std::to_string(battle->score));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(win->getLetter(i)->getOpacity(), 255) << i;
        for (unsigned i = 0; i < 3; ++i) {
            blib::Sprite* star = win->getStar(int(i));
            // Stars fill from index 0: with 2 earned, stars 0 and 1 show and star 2 stays hidden.
            EXPECT_EQ(star->isVisible(), i < stars) << i;
            if (i >= stars) continue;
            EXPECT_GE(star->getScale(), 1.0f) << i;
            EXPECT_LE(star->getScale(), 1.1f) << i;
            EXPECT_TRUE(star->getChildByTag(1)->isVisible()) << i;
        }
    }
}

TEST_F(ResultPagesTest, TheWinPageReplaysWithoutALifeOnlyWhenTheDayAllowsOne) {
    struct Case {
        unsigned lives;
        unsigned lifeTimer;
        bool replays;
    };
    // Either a life in hand or a running life timer allows the replay; only 0 lives with a timer
    // of 0 refuses it.
    for (const Case c : {Case{0, 0, false}, Case{2, 0, true}, Case{0, 5000, true}}) {
        SCOPED_TRACE(testing::Message() << "lives " << c.lives << " timer " << c.lifeTimer);
        fresh();
        data()->setLifeCur(c.lives);
        data()->setLifeTimer(c.lifeTimer);
        ASSERT_TRUE(open(proto(MODE_TOPING, {})));
        Win* win = resultPage<Win>(WON);
        ASSERT_NE(win, nullptr);
        seconds(0.5);
        const int opened = levelsOpened;
        tap(win->getReplayButton());
        // The quotes are part of the searched text, so a longer word containing replay does not
        // count.
        EXPECT_EQ(analytics("\"replay\""), c.replays ? 1 : 0);
        EXPECT_EQ(newLevelSince(opened), c.replays);
        // Holds for the accepted replays too: replaying from the win page costs no life.
        EXPECT_EQ(data()->getLifeCur(), c.lives);
        if (!c.replays) {
            EXPECT_TRUE(isOpen(PAGE_WIN));
            continue;
        }
        // The old level's scene gave way to the new one; the new level opened at once, without the cloud.
        battle = blib::test::levelOnScreen();
        // The new level replaces the old one above the base scene; pushing it on top would give 3.
        EXPECT_EQ(director->getSceneStack().size(), 2u);
        EXPECT_TRUE(battle->entered);
        EXPECT_FALSE(isRegistered(PAGE_WIN));
        EXPECT_EQ(Pages::loadingCount, 0);
    }
}

TEST_F(ResultPagesTest, TheWinPageSharesTheStageWithItsStarsScoreAndBestOncePaid) {
    s_useShared = true;
    cn::sharesdk::C2DXShareSDK::open("0123456789ab", false);
    data()->setIsFirstShare(0);
    data()->setCoin(40);
    ASSERT_TRUE(open(proto(MODE_TOPING, {})));
    battle->starCount = 2;
    Win* win = resultPage<Win>(WON);
    // Sharing has to be on only while the page is built. The global is put back before the
    // assertions, so a failing one cannot leave it on for later tests.
    s_useShared = false;
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->getShareButton(), nullptr);
    seconds(1.2);
    EXPECT_EQ(win->getShareButton()->getOpacity(), 255);
    blib::Node* image = win->getShareButton()->getRendererNormal();
    ASSERT_NE(image->getChildByName("sharedSp"), nullptr);
    tap(win->getShareButton());
    EXPECT_FALSE(image->getChildByName("sharedSp")->isVisible());
    // The first share pays 100 on top of 40; the second tap below leaves the balance at 140,
    // because the first-share mark is now set.
    EXPECT_EQ(data()->getCoin(), 140u);
    EXPECT_EQ(data()->getIsFirstShare(), 1u);
    frame(2);
    tap(win->getShareButton());
    EXPECT_EQ(data()->getCoin(), 140u);
    std::ifstream in(blib::FileUtils::getInstance()->getWritablePath() + "shares.jsonl");
    std::string first;
    std::getline(in, first);
    // The score is this run's and maxs is the stored best for stage 7, read after the level has
    // saved it.
    const std::string query = "stage_passed.html?stars=2&score=" + std::to_string(battle->score) +
                              "&maxs=" + std::to_string(data()->getStageScore(7));
    EXPECT_NE(first.find(query), std::string::npos) << first;
}

TEST_F(ResultPagesTest, ThePausePageStopsTheLevelUntilItIsResumed) {
    ASSERT_TRUE(open(proto()));
    countFrames();
    frame(2);
    const int before = ticks;
    battle->onClickPause(nullptr);
    auto* pause = page<PagePause>(PAGE_PAUSE);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(isOpen(PAGE_PAUSE));
    EXPECT_EQ(pause->battle, battle);
    seconds(1);
    EXPECT_EQ(ticks, before);
    // Its own animations run: the panel has dropped into place.
    EXPECT_EQ(pause->getPanel()->getPosition(), blib::Vec2(320, 568));
    tap(pause->getButton(2));
    seconds(0.5);
    EXPECT_FALSE(isOpen(PAGE_PAUSE));
    // Read once the page has closed, so frames that ran while it was closing do not upset the
    // exact count of 10.
    const int resumed = ticks;
    frame(10);
    EXPECT_EQ(ticks, resumed + 10);
    // The level's end ignores the pause button.
    battle->state = LOST;
    battle->onClickPause(nullptr);
    EXPECT_FALSE(isOpen(PAGE_PAUSE));
}

TEST_F(ResultPagesTest, TheSwitchesTurnMusicAndSoundOffAndOn) {
    ASSERT_TRUE(open(proto()));
    battle->onClickPause(nullptr);
    seconds(0.5);
    auto* pause = page<PagePause>(PAGE_PAUSE);
    ASSERT_NE(pause, nullptr);
    // A selected switch means off, so it starts unselected while music is on.
    EXPECT_FALSE(pause->getMusicSwitch()->isSelected());
    tap(pause->getMusicSwitch());
    EXPECT_EQ(data()->getMusic(), 0u);
    EXPECT_FALSE(Audio::getInstance()->isMusicOn());
    EXPECT_TRUE(pause->getMusicSwitch()->isSelected());
    tap(pause->getSoundSwitch());
    EXPECT_EQ(data()->getSound(), 0u);
    EXPECT_FALSE(Audio::getInstance()->isSoundOn());
    tap(pause->getMusicSwitch());
    tap(pause->getSoundSwitch());
    EXPECT_EQ(data()->getMusic(), 1u);
    EXPECT_EQ(data()->getSound(), 1u);
    EXPECT_TRUE(Audio::getInstance()->isMusicOn());
    EXPECT_TRUE(Audio::getInstance()->isSoundOn());
}

TEST_F(ResultPagesTest, BeforeTheFirstShotReplayAndQuitActAtOnceAndTakeNoLife) {
    data()->setLifeCur(3);
    ASSERT_TRUE(open(proto()));
    battle->onClickPause(nullptr);
    seconds(0.5);
    const int opened = levelsOpened;
    tap(page<PagePause>(PAGE_PAUSE)->getButton(3));
    EXPECT_FALSE(isOpen(PAGE_REPLAY_CONFIRM));
    ASSERT_TRUE(newLevelSince(opened));
    battle = blib::test::levelOnScreen();
    EXPECT_EQ(data()->getLifeCur(), 3u);
    EXPECT_EQ(director->getSceneStack().size(), 2u);
    EXPECT_FALSE(isOpen(PAGE_PAUSE));
    EXPECT_EQ(Pages::loadingCount, 0);

    // A fresh pause page quits the new level without asking.
    battle->onClickPause(nullptr);
    seconds(0.5);
    tap(page<PagePause>(PAGE_PAUSE)->getButton(4));
    EXPECT_FALSE(isOpen(PAGE_QUIT_CONFIRM));
    for (int i = 0; i < 600 && director->getRunningScene() != base; ++i) frame();
    EXPECT_EQ(director->getRunningScene(), base);
    EXPECT_EQ(data()->getLifeCur(), 3u);
    // No shot was fired, so quitting promises the life back through the map; the stored count
    // itself stays at 3.
    EXPECT_TRUE(home->pendingLife);
}

TEST_F(ResultPagesTest, AfterTheFirstShotAConfirmedReplayTakesALifeUnlessLivesAreUnlimited) {
    struct Case {
        unsigned lives;
        unsigned lifeTimer;
        bool asks;
        unsigned livesAfter;
    };
    // A confirmed replay takes 3 lives to 2, but a running timer leaves the count alone, even at
    // 0. With neither lives nor timer the question is not asked at all.
    for (const Case c :
         {Case{3, 0, true, 2}, Case{3, 5000, true, 3}, Case{0, 5000, true, 0}, Case{0, 0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "lives " << c.lives << " timer " << c.lifeTimer);
        fresh();
        data()->setLifeCur(c.lives);
        data()->setLifeTimer(c.lifeTimer);
        ASSERT_TRUE(open(proto()));
        // Stands in for a first shot; this flag is what makes replay ask for confirmation.
        battle->started = true;
        battle->onClickPause(nullptr);
        seconds(0.5);
        auto* pause = page<PagePause>(PAGE_PAUSE);
        tap(pause->getButton(3));
        seconds(0.8);
        EXPECT_EQ(isOpen(PAGE_REPLAY_CONFIRM), c.asks);
        if (!c.asks) {
            EXPECT_TRUE(pause->isVisible());
            continue;
        }
        EXPECT_FALSE(pause->isVisible());
        // Cancelled: the pause page comes back and the game stays paused.
        countFrames();
        tap(confirmButton(PAGE_REPLAY_CONFIRM, false));
        seconds(0.5);
        EXPECT_FALSE(isOpen(PAGE_REPLAY_CONFIRM));
        EXPECT_TRUE(pause->isVisible());
        // The counter was scheduled on a level already paused, so any tick would mean that
        // cancelling had resumed the game.
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(data()->getLifeCur(), c.lives);

        tap(pause->getButton(3));
        seconds(0.8);
        const int opened = levelsOpened;
        tap(confirmButton(PAGE_REPLAY_CONFIRM, true));
        // The life is taken on the tap itself, before the new level opens.
        EXPECT_EQ(data()->getLifeCur(), c.livesAfter);
        ASSERT_TRUE(newLevelSince(opened));
        battle = blib::test::levelOnScreen();
        EXPECT_EQ(director->getSceneStack().size(), 2u);
    }
}

TEST_F(ResultPagesTest, AfterTheFirstShotQuitAsksAndAConfirmedQuitGoesToTheMap) {
    ASSERT_TRUE(open(proto()));
    // A timer of the game outside the level, as the life timer is: the pause stops it, the way out resumes
    // it.
    int gameTicks = 0;
    director->getScheduler()->scheduleUpdate(&gameTicks, 0, false, [&](float) { ++gameTicks; });
    battle->started = true;
    // started makes quit ask, while a shot count above 0 is what keeps the life from being
    // promised back below.
    battle->shotsFired = 2;
    battle->onClickPause(nullptr);
    seconds(0.5);
    auto* pause = page<PagePause>(PAGE_PAUSE);
    const int pausedAt = gameTicks;
    tap(pause->getButton(4));
    seconds(0.8);
    EXPECT_EQ(gameTicks, pausedAt);
    ASSERT_TRUE(isOpen(PAGE_QUIT_CONFIRM));
    tap(confirmButton(PAGE_QUIT_CONFIRM, true));
    for (int i = 0; i < 600 && director->getRunningScene() != base; ++i) frame();
    EXPECT_EQ(director->getRunningScene(), base);
    EXPECT_FALSE(isRegistered(PAGE_PAUSE));
    EXPECT_FALSE(home->pendingLife);
    const int resumedAt = gameTicks;
    frame(5);
    EXPECT_EQ(gameTicks, resumedAt + 5);
    // The scheduler knows the timer by the address of a local, so it must be removed before the
    // test returns.
    director->getScheduler()->unscheduleUpdate(&gameTicks);
}
