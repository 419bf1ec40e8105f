/*
 * Checks the paddle that catches falling bubbles and the three continues that can be bought after
 * a lost level. The paddle tests set a level directly or through the combo count, then compare the
 * picture, the tag that holds the level, and the physics body. The continue tests put the level
 * into LOST by hand, call the purchase's handler and let restarted run frames until the launcher
 * is back.
 */
#include <functional>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Scale9Sprite.h"
#include "tests/battle/items/ItemsLevel.h"

using blib::Vec2;

namespace {
class PaddleAndContinuesTest : public ItemsLevel {
protected:
    blib::Node* apron() const { return battle->apronNode(); }
    blib::Scale9Sprite* plank() const { return apron()->getChildByTag<blib::Scale9Sprite*>(1); }
    blib::PhysicsBody* apronBody() const { return battle->world()->getBodyOf(apron()); }
    int apronBodies() const {
        int n = 0;
        // Counts by tag over the whole world, so a body left behind by a resize is found even when
        // the node no longer refers to it.
        for (blib::PhysicsBody* b : battle->world()->getBodies()) n += b->getTag() == Battle::TAG_APRON;
        return n;
    }
    int visibleSegments() const {
        int n = 0;
        for (int k = 0; k < 3; ++k) n += plank()->getChildByTag(k)->isVisible();
        return n;
    }
    // The count is set first because combo and comboBreak work from the level's state; 0 stands
    // for a broken combo.
    void comboOf(uint8_t n) {
        battle->comboCount = n;
        if (n == 0)
            battle->comboBreak();
        else
            battle->combo(Vec2());
    }

    // Every number label under `node` that shows `text`.
    static int labelsShowing(blib::Node* node, const std::string& text) {
        int n = 0;
        if (auto* label = dynamic_cast<LabelNum*>(node)) n += label->getString() == text && label->isVisible();
        for (blib::Node* child : node->getChildren()) n += labelsShowing(child, text);
        return n;
    }
    // A continue restarts the ready-go without the objective view and hands the launcher back.
    bool restarted() {
        // Needs no tap, unlike startPlaying. The loop runs no frame if the state is already
        // AIMING, which is why the callers set LOST before the purchase.
        for (int i = 0; i < 600 && battle->state != AIMING; ++i) frame();
        return battle->state == AIMING;
    }
};
}  // namespace

TEST_F(PaddleAndContinuesTest, ThePaddleGrowsByTiersOfThreeLevelsWithOneBodyOfItsWidth) {
    open(proto());
    struct Case {
        unsigned char level;
        float width;
        int segments;
        const char* frame;
    };
    // The width steps up at levels 4 and 7 and then stays. The picture repeats within a tier as
    // (level - 1) % 3 + 1: level 6 gives 3, and level 10 gives 1 again.
    const Case cases[] = {{1, 74, 1, "apron_b_1"},  {2, 74, 1, "apron_b_2"},  {3, 74, 1, "apron_b_3"},
                          {4, 120, 2, "apron_b_1"}, {6, 120, 2, "apron_b_3"}, {7, 169, 3, "apron_b_1"},
                          {9, 169, 3, "apron_b_3"}, {10, 169, 3, "apron_b_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level));
        battle->showBlock(c.level, true);
        frame();
        EXPECT_TRUE(apron()->isVisible());
        EXPECT_EQ(apron()->getTag(), c.level);
        EXPECT_FLOAT_EQ(plank()->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(plank()->getPositionX(), c.width / 2);
        EXPECT_EQ(visibleSegments(), c.segments);
        EXPECT_TRUE(showsFrame(plank()->getChildByTag<blib::Sprite*>(0), c.frame));
        EXPECT_FLOAT_EQ(apron()->getChildByTag(2)->getContentSize().width, c.width + 16);
        // The body is looked up anew for each case, since a change of width may replace it.
        ASSERT_TRUE(apronBody());
        EXPECT_TRUE(apronBody()->isEnabled());
        EXPECT_EQ(apronBodies(), 1) << "the old body stays in the world";
    }
}

TEST_F(PaddleAndContinuesTest, ThePaddleFollowsTheComboAndWithTheBoardItemNeverDropsBelowLevelOne) {
    open(proto());
    comboOf(3);
    EXPECT_EQ(apron()->getTag(), 3);
    comboOf(2);  // a lower count leaves it
    EXPECT_EQ(apron()->getTag(), 3);
    // The level stops at 10 however high the combo goes.
    comboOf(12);
    EXPECT_EQ(apron()->getTag(), 10);
    comboOf(0);
    EXPECT_FALSE(apron()->isVisible());
    EXPECT_EQ(apron()->getTag(), 0);
    // A hidden paddle must not go on bouncing bubbles.
    EXPECT_FALSE(apronBody()->isEnabled());

    setCount(UserData::Board, 1);
    battle->onClickItem(UserData::Board);
    EXPECT_EQ(apron()->getTag(), 1);
    comboOf(7);
    EXPECT_EQ(apron()->getTag(), 7);
    EXPECT_FLOAT_EQ(plank()->getContentSize().width, 169);
    // With the item in use a broken combo falls back to level 1, with its width of 74 and a live
    // body, instead of hiding the paddle.
    comboOf(0);
    EXPECT_TRUE(apron()->isVisible());
    EXPECT_EQ(apron()->getTag(), 1);
    EXPECT_TRUE(apronBody()->isEnabled());
    EXPECT_FLOAT_EQ(plank()->getContentSize().width, 74);
}

TEST_F(PaddleAndContinuesTest, ABouncingBubbleScoresOnThePaddleTheItemShowed) {
    open(proto());
    ASSERT_TRUE(startPlaying());
    setCount(UserData::Board, 1);
    battle->onClickItem(UserData::Board);
    const uint32_t before = battle->score;
    // A falling bubble dropped onto the middle of the paddle.
    BLIB* ball = BLIB::create(900, BLIB_PROTO{0, 1, 0, 0, 0});
    battle->addChild(ball, 2);
    apron()->setPositionX(300);
    // The paddle must stand still, or it could move away from under the ball.
    battle->apronSpeed = 0;
    // The level 1 paddle is 74 wide and its plank is placed at half of that, so 37 to the right of
    // the apron is the middle.
    ball->setPosition(Vec2(300 + 37, 140));
    ball->body->setTag(BLIB::TAG_CLEARED);
    ball->body->setCategoryBitmask(3);
    ball->body->setContactTestBitmask(3);
    ball->body->setCollisionBitmask(3);
    ball->body->setGravityEnable(true);
    ball->body->setNodeFollows(true);
    ball->addPhysicsBody();
    // Stops at the first hit, before another bounce can add to the score.
    for (int i = 0; i < 60 && ball->boardHits == 0; ++i) frame();
    EXPECT_EQ(ball->boardHits, 1);
    EXPECT_EQ(battle->score, before + 10);  // level 1, first hit
    Helper::callbackRemoveBLIB(ball);
}

TEST_F(PaddleAndContinuesTest, MoreTimeRestartsATimedStageWithTwentySeconds) {
    STAGE_PROTO p = proto(MODE_TIMING);
    p.goal = 60;
    open(p);
    ASSERT_TRUE(startPlaying());
    // The lost state is set by hand instead of playing the clock down.
    battle->timeLeft = 0;
    battle->state = LOST;
    const uint32_t score = battle->score;
    battle->buyTime(nullptr);
    EXPECT_EQ(battle->timeLeft, 20.0f);
    EXPECT_EQ(battle->timeLabel()->getString(), "20");
    EXPECT_TRUE(restarted());
    EXPECT_EQ(battle->timeLeft, 20.0f);  // the clock waits for the next shot
    EXPECT_EQ(battle->score, score);
}

TEST_F(PaddleAndContinuesTest, MoreBubblesGiveSixShotsWithAnUltraBubbleInFront) {
    open(proto());
    ASSERT_TRUE(startPlaying());
    const unsigned waiting = stage->getLeftWaitCnt();
    battle->shotsLeft = 0;
    battle->state = LOST;
    battle->buySendBlib(nullptr);
    EXPECT_EQ(battle->shotsLeft, 6);
    EXPECT_EQ(labelsShowing(battle, "6"), 1);
    // The six shots are also added to the bubbles waiting in the stage, so the counter and the
    // queue stay in step.
    EXPECT_EQ(stage->getLeftWaitCnt(), waiting + 6);
    ASSERT_FALSE(stage->readyBlibs.empty());
    // 17 is the value that the "Ultra" item gives a loaded bubble; after the restart this one must
    // be the bubble in the launcher.
    EXPECT_EQ(stage->readyBlibs.front()->value, 17);
    EXPECT_TRUE(restarted());
    ASSERT_TRUE(battle->current());
    EXPECT_EQ(battle->current()->value, 17);
}

TEST_F(PaddleAndContinuesTest, LiftingTheBoardAddsSixShotsAndHidesTheDangerLine) {
    open(proto(MODE_DOWNING));
    ASSERT_TRUE(startPlaying());
    blib::SkeletonAnimation* line = battle->dangerLine();
    ASSERT_TRUE(line);
    line->setVisible(true);  // reached: "idle3"
    // The line keeps its state as a number in the user data pointer, and dangerLineState reads it
    // back from there.
    line->setUserData(reinterpret_cast<void*>(intptr_t(3)));
    ASSERT_EQ(battle->dangerLineState(), 3);
    const int8_t shots = battle->shotsLeft;
    battle->state = LOST;
    battle->buyDropHeight(nullptr);
    // The shots still left are kept and six are added to them.
    EXPECT_EQ(battle->shotsLeft, shots + 6);
    EXPECT_FALSE(battle->dangerLine()->isVisible());
    EXPECT_EQ(battle->dangerLineState(), 0);
    EXPECT_EQ(stage->readyBlibs.front()->value, 17);
    EXPECT_TRUE(restarted());
    EXPECT_EQ(battle->current()->value, 17);
}
