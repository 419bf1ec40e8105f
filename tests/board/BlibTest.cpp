/*
 * Checks bubbles one at a time, without a battle: how a definition becomes a value and a look, how
 * buffs put on and take off their pictures, and how a bubble gets, loses and gives up its physics
 * body. Most tests take a bubble from make, change it through setValue, setBuff or clearBuff, then
 * read its back, colour and front layers. Changes that must be immediate are checked straight
 * after the call; animated ones are checked after frame or seconds has moved the scene on. The
 * last test goes through the end of a burst, started by an event.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/Sprite.h"
#include "game/ui/LabelNum.h"
#include "tests/board/BoardFixture.h"

using blib::RefPtr;
using blib::Sprite;

namespace {

class BlibTest : public BoardFixture {
protected:
    // On the running scene, so that its animations play.
    RefPtr<BLIB> make(uint32_t value, uint32_t buff = 0) {
        // The definition holds value, row and column in its second to fourth places, so each
        // bubble made here has id 1, row 2 and column 3. The buff goes into the definition only;
        // tests that need one in force call setBuff.
        RefPtr<BLIB> b(BLIB::create(1, {0, value, 2, 3, buff}));
        scene->addChild(b.get());
        return b;
    }
    // Counts direct children only, each match adding 1. Looking a child up by tag would find one
    // and not reveal a duplicate.
    static size_t count(const blib::Node* layer, int tag) {
        size_t n = 0;
        for (const blib::Node* c : layer->getChildren()) n += c->getTag() == tag;
        return n;
    }
};

TEST_F(BlibTest, DefinitionIsKeptAndRandomKindsBecomeColours) {
    // The mask keeps the low 16 bits: 70000 - 65536 = 4464 is the id the bubble must report.
    RefPtr<BLIB> b(BLIB::create(70000 & 0xFFFF, {9, 3, 4, 7, 2}));
    EXPECT_EQ(b->id, 70000 & 0xFFFF);
    EXPECT_EQ(b->proto, (BLIB_PROTO{9, 3, 4, 7, 2}));
    EXPECT_EQ(b->row, 4);
    EXPECT_EQ(b->col, 7);
    EXPECT_EQ(b->value, 3);
    EXPECT_EQ(b->buff, BUFF_NONE) << "the defined buff waits for the bubble's place";
    EXPECT_EQ(b->boardHits, 0);

    std::set<uint8_t> shown;
    // Sixty fixed seeds with two random kinds give 120 repeatable draws. Each must land in 1 to 5,
    // and together they must show all five colours. The definition keeps 6 or 13 even though the
    // shown value differs.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        blib::Random::seed(seed);
        for (uint32_t v : {6u, 13u}) {
            RefPtr<BLIB> r = make(v);
            ASSERT_GE(r->value, 1);
            ASSERT_LE(r->value, 5);
            EXPECT_EQ(r->proto.value, v);
            shown.insert(r->value);
            // The colour changer's mark stays in front whatever colour it shows.
            EXPECT_EQ(r->fgLayer->getChildrenCount(), v == 13 ? 1u : 0u);
            if (v == 13) {
                // The new colour has to differ from the drawn one, as setting the same value
                // rebuilds nothing: 1 becomes 2, and 2 to 5 become 1.
                r->setValue(r->value == 1 ? 2 : 1);
                ASSERT_EQ(r->fgLayer->getChildrenCount(), 1u);
                EXPECT_TRUE(shows(static_cast<Sprite*>(r->fgLayer->getChildren()[0]), "buff.7"));
                EXPECT_TRUE(shows(r->valueSprite, r->value == 1 ? "p.1" : "p.2"));
            }
        }
    }
    EXPECT_EQ(shown, (std::set<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(BlibTest, IsIndestructible) {
    for (int v = 0; v < 20; ++v) {
        bool expected = v == 7 || v == 10 || v == 11 || v == 15 || v == 16;
        EXPECT_EQ(isIndestructible(static_cast<uint8_t>(v)), expected) << v;
    }
}

struct LookCase {
    uint8_t value;
    const char* frame;               // value sprite, "" for none
    const char* blowup;              // burst picture, "" for none
    std::vector<std::string> parts;  // named pictures of the colour layer
};

// Values 6 and 13 have no row because they turn into a random colour, so no fixed picture could be
// expected of them.
TEST_F(BlibTest, EveryValueHasItsLook) {
    const LookCase cases[] = {
        {1, "p.1", "e_2_run_0", {}},
        {5, "p.5", "e_2_run_0", {}},
        {7, "s_blank", "e_2_run_0", {"besaved", "reflectlight"}},
        {8, "p.8", "e_blowup_run_0", {"lead"}},
        {9, "p.9", "e_glass_run_0", {}},
        {10, "p.10", "e_2_run_0", {}},
        {11, "p.11", "e_2_run_0", {}},
        {12, "p.12", "e_2_run_0", {"dye1", "dye2", "dye3"}},
        {14, "p.14", "", {"flash3"}},
        {15, "p.13", "e_2_run_0", {}},
        {16, "p.13", "e_2_run_0", {}},
        {17, "p.0", "e_2_run_0", {}},
        {18, "p.14", "", {"flash3"}},
        {19, "", "", {"fire"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.value));
        RefPtr<BLIB> b = make(c.value);
        if (*c.frame) {
            EXPECT_TRUE(shows(b->valueSprite, c.frame));
        } else {
            EXPECT_EQ(b->valueSprite, nullptr);
        }
        Sprite* blowup = b->getBgSpr("blowup");
        if (*c.blowup) {
            ASSERT_NE(blowup, nullptr);
            EXPECT_TRUE(shows(blowup, c.blowup));
            EXPECT_FALSE(blowup->isVisible());
            EXPECT_NE(blowup->getUserObject(), nullptr) << "the burst keeps its animation";
        } else {
            EXPECT_EQ(blowup, nullptr);
        }
        std::vector<std::string> parts;
        // The names are taken in the order colorParts yields them and only the expected list is
        // sorted, so this comparison also relies on colorParts iterating by name.
        for (const auto& [name, s] : b->colorParts) parts.push_back(name);
        std::vector<std::string> expected = c.parts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(parts, expected);
        EXPECT_EQ(b->getLocalZOrder(), c.value == 15 || c.value == 16 ? 3 : 2) << "wheels above the rest";
        // The score ball and label wait hidden in the back layer.
        ASSERT_NE(b->getBgSpr("scoreBall"), nullptr);
        EXPECT_FALSE(b->getBgSpr("scoreBall")->isVisible());
        ASSERT_NE(b->scoreLabel, nullptr);
        EXPECT_FALSE(b->scoreLabel->isVisible());
    }
    RefPtr<BLIB> lead = make(8);
    EXPECT_EQ(lead->getCgSpr("lead")->getPosition(), blib::Vec2(20, 25));
    RefPtr<BLIB> dye = make(12);
    EXPECT_EQ(dye->getCgSpr("dye1")->getPosition(), blib::Vec2(0, -10));
    EXPECT_FALSE(dye->getCgSpr("dye3")->isVisible());
    RefPtr<BLIB> rescue = make(7);
    EXPECT_EQ(count(rescue->colorLayer, 7), 1u);
    EXPECT_EQ(rescue->colorLayer->getChildByTag(7)->getOpacity(), 200);
}

// Equal pointers show that setting the present value leaves the sprites in place. A real change
// must also remove the extra parts of the old value, here the "lead" picture of 8.
TEST_F(BlibTest, SetValueRebuildsOnlyOnChange) {
    RefPtr<BLIB> b = make(8);
    Sprite* sprite = b->valueSprite;
    Sprite* lead = b->getCgSpr("lead");
    Sprite* blowup = b->getBgSpr("blowup");
    b->setValue(8);
    EXPECT_EQ(b->valueSprite, sprite);
    EXPECT_EQ(b->getCgSpr("lead"), lead);
    EXPECT_EQ(b->getBgSpr("blowup"), blowup);

    b->setValue(3);
    EXPECT_TRUE(shows(b->valueSprite, "p.3"));
    EXPECT_EQ(b->getCgSpr("lead"), nullptr);
    // Only the value sprite may remain, since a plain colour has no extra parts.
    EXPECT_EQ(b->colorLayer->getChildrenCount(), 1u);
    ASSERT_NE(b->getBgSpr("blowup"), nullptr);
    EXPECT_TRUE(shows(b->getBgSpr("blowup"), "e_2_run_0"));
    // A lookup by name returns a single sprite and would not show a leftover, so the children are
    // counted instead.
    size_t blowups = 0;
    for (blib::Node* c : b->bgLayer->getChildren()) blowups += c->getName() == "blowup";
    EXPECT_EQ(blowups, 1u) << "the old burst picture is gone";

    b->setValue(19);
    EXPECT_NE(b->getCgSpr("fire"), nullptr);
    frame(8);  // the flame loops
    EXPECT_TRUE(shows(b->getCgSpr("fire"), "e_fireball2_run_1"));
}

TEST_F(BlibTest, BuffLooks) {
    RefPtr<BLIB> reflect = make(1);
    reflect->setBuff(BUFF_REFLECT);
    ASSERT_NE(reflect->fgLayer->getChildByTag(1), nullptr);
    EXPECT_EQ(reflect->fgLayer->getChildByTag(1)->getOpacity(), 200);
    EXPECT_NE(reflect->getFgSpr("reflectlightBuff"), nullptr);
    // Replayed every second: still on its first frame before the pause is over.
    seconds(0.9f);
    EXPECT_TRUE(shows(reflect->getFgSpr("reflectlightBuff"), "e_reflectlight_run_0"));
    // Now 1.1 s in: the one-second pause is over and the animation has reached its second picture.
    seconds(0.2f);
    EXPECT_TRUE(shows(reflect->getFgSpr("reflectlightBuff"), "e_reflectlight_run_1"));
    // The empty callback means nobody waits for the end. These looks go within the call itself,
    // unlike ice and chains, which animate away.
    reflect->clearBuff({});
    EXPECT_EQ(reflect->fgLayer->getChildByTag(1), nullptr);
    EXPECT_EQ(reflect->buff, BUFF_NONE);

    RefPtr<BLIB> invisible = make(2);
    invisible->setBuff(BUFF_INVISIBLE);
    EXPECT_NE(invisible->getFgSpr("Invisible"), nullptr);
    EXPECT_TRUE(invisible->haveArmorBuff());
    invisible->clearBuff({});
    EXPECT_EQ(invisible->getFgSpr("Invisible"), nullptr);
    EXPECT_EQ(invisible->fgLayer->getChildrenCount(), 0u);

    RefPtr<BLIB> hidden = make(3);
    hidden->setBuff(BUFF_HIDE);
    EXPECT_FALSE(hidden->colorLayer->isVisible());
    EXPECT_TRUE(hidden->haveHideBuff());
    EXPECT_FALSE(hidden->haveArmorBuff());

    // An anchor is drawn below its neighbours.
    RefPtr<BLIB> anchor = make(4);
    anchor->setBuff(BUFF_ANCHOR);
    EXPECT_NE(anchor->fgLayer->getChildByTag(6), nullptr);
    // Bubbles normally stand at 2 and wheels at 3, so 1 puts the anchor under both.
    EXPECT_EQ(anchor->getLocalZOrder(), 1);

    // setBuff(0) takes the look off with the buff.
    anchor->setBuff(BUFF_NONE);
    EXPECT_EQ(anchor->buff, BUFF_NONE);
    RefPtr<BLIB> invisible2 = make(2);
    invisible2->setBuff(2u);
    invisible2->setBuff(0u);
    EXPECT_EQ(invisible2->fgLayer->getChildrenCount(), 0u);
}

TEST_F(BlibTest, FrozenHidesTheColourUntilThawed) {
    RefPtr<BLIB> b = make(5);
    b->setBuff(BUFF_FROZEN);
    EXPECT_FALSE(b->colorLayer->isVisible());
    EXPECT_TRUE(b->haveArmorBuff());
    // Kept as a plain pointer to follow the ice through its breaking. It may be read only while
    // the front layer still holds it, so not after the last wait.
    Sprite* ice = b->getFgSpr("Frozen");
    ASSERT_NE(ice, nullptr);
    b->setBuff(BUFF_FROZEN);
    EXPECT_EQ(b->getFgSpr("Frozen"), ice) << "the same buff again changes nothing";

    b->clearBuff({});
    EXPECT_TRUE(b->colorLayer->isVisible());
    EXPECT_EQ(b->buff, BUFF_NONE);
    EXPECT_EQ(ice->getParent(), b->fgLayer) << "the ice breaks before it goes";
    seconds(0.25f);
    EXPECT_TRUE(shows(ice, "e_2_run_2"));
    seconds(0.45f);
    EXPECT_EQ(b->fgLayer->getChildrenCount(), 0u);
}

TEST_F(BlibTest, ChainLinksReachTheWallsAndShrinkAway) {
    RefPtr<BLIB> b = make(1);
    // The position has to be set before the buff, because the links are measured from it. With
    // walls at x = 0 and 616, a bubble at 200 needs 200 to the left and 616 - 200 = 416 to the
    // right.
    b->setPosition(200, 400);
    b->setBuff(BUFF_CHAIN);
    Sprite* left = b->getBgSpr("lChain");
    Sprite* right = b->getBgSpr("rChain");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(left->getContentSize().width, 200);
    EXPECT_FLOAT_EQ(right->getContentSize().width, 416);
    // Each link is anchored at its inner end, so scaling x to 0 draws it in from the wall.
    EXPECT_EQ(left->getAnchorPoint(), blib::Vec2(1, 0.5f));
    EXPECT_EQ(right->getAnchorPoint(), blib::Vec2(0, 0.5f));
    EXPECT_TRUE(right->isFlippedX());
    EXPECT_EQ(count(b->bgLayer, 3), 1u);
    EXPECT_EQ(b->chainRotated, 0);

    // A counter rather than a flag, as two links shrink but the callback must run once. The buff
    // itself is dropped at once; the callback comes between 0.2 and 0.35 s.
    int done = 0;
    b->clearBuff([&done] { ++done; });
    EXPECT_EQ(b->buff, BUFF_NONE);
    seconds(0.2f);
    EXPECT_EQ(done, 0);
    EXPECT_GT(left->getScaleX(), 0.0f);
    seconds(0.15f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(left->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(right->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(left->getScaleY(), 1.0f);
}

TEST_F(BlibTest, PhysicsBodyAndWorld) {
    RefPtr<BLIB> b(BLIB::create(1, {0, 1, 0, 0, 0}));
    ASSERT_NE(b->body, nullptr);
    EXPECT_EQ(b->body->getTag(), BLIB::TAG_BOARD);
    EXPECT_EQ(b->body->getGroup(), -1);
    EXPECT_EQ(b->body->getCategoryBitmask(), 1u);
    EXPECT_EQ(b->body->getContactTestBitmask(), 1u);
    EXPECT_EQ(b->body->getCollisionBitmask(), 1u);
    EXPECT_FALSE(b->body->isGravityEnabled());
    EXPECT_FALSE(b->body->isRotationEnabled());
    EXPECT_EQ(b->body->getNode(), b.get());
    EXPECT_EQ(b->getAnchorPoint(), blib::Vec2(0.5f, 0.5f));

    // A bubble's body can only join the world of a physics scene it stands in, so this test builds
    // its own instead of using make.
    RefPtr<blib::PhysicsScene> world = blib::PhysicsScene::create();
    world->addChild(b.get());
    b->addPhysicsBody();
    EXPECT_EQ(b->body->getWorld(), world->getPhysicsWorld());
    b->remPhysicsBody();
    EXPECT_EQ(b->body->getWorld(), nullptr);
    EXPECT_NE(b->body, nullptr) << "the bubble keeps its body";
    b->addPhysicsBody();

    // The body was put back just before, so the empty world at the end proves that destory removes
    // it. The RefPtr keeps the bubble alive for these reads.
    b->destory();
    EXPECT_EQ(b->body, nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(world->getPhysicsWorld()->getBodies().empty());
}

TEST_F(BlibTest, BlowUpDoneShowsTheScoreThenDestroys) {
    RefPtr<blib::Node> board = blib::Node::create();
    scene->addChild(board.get());
    // Plain pointers on purpose for the count below: the board's children are what show whether a
    // bubble still exists, and mine must not be touched once it has left.
    BLIB* mine = BLIB::create(1, {0, 2, 0, 0, 0});
    BLIB* other = BLIB::create(2, {0, 2, 0, 0, 0});
    board->addChild(mine);
    board->addChild(other);
    mine->setBuff(BUFF_INVISIBLE);
    other->setBuff(BUFF_INVISIBLE);
    mine->setScore(30);
    EXPECT_EQ(mine->score, 30);
    EXPECT_EQ(mine->scoreLabel->getString(), "30");

    // Both bubbles are listening and the event names one. Its buff look goes and its score shows
    // at once; it is still on the board after 0.5 s and gone by 1 s.
    Helper::fireEvent(BLIB::kEventBlowUpDone, mine);
    EXPECT_EQ(mine->fgLayer->getChildrenCount(), 0u);
    EXPECT_EQ(other->fgLayer->getChildrenCount(), 1u) << "only the named bubble reacts";
    EXPECT_TRUE(mine->scoreLabel->isVisible());
    seconds(0.5f);
    EXPECT_EQ(board->getChildrenCount(), 2u);
    seconds(0.5f);
    ASSERT_EQ(board->getChildrenCount(), 1u);
    EXPECT_EQ(board->getChildren()[0], other);

    // A destroyed bubble no longer listens.
    other->retain();
    // Leaving the board drops the board's reference, so the retain before this call keeps the
    // bubble valid until the matching release. Its buff picture survives destory, and would vanish
    // if the event still reached it.
    other->destory();
    Helper::fireEvent(BLIB::kEventBlowUpDone, other);
    EXPECT_EQ(other->fgLayer->getChildrenCount(), 1u);
    other->release();
}

}  // namespace
