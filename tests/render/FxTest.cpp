/*
 * Exercises skeleton animations, particle systems and sprite-frame animation by stepping a virtual
 * world in frames of 1/60 s and checking state, with no pixels involved. The fixture writes a tiny
 * atlas, its page image and a three-bone skeleton to disk, so the tests go through the same file
 * loaders as real assets. Each timed test adds a node to the scene, starts it, advances an exact
 * number of frames and compares positions, callbacks or child counts with values worked out by
 * hand. Frame counts are therefore part of the expectations: changing a key time or duration means
 * recalculating them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/fx/Animate.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/render/Sprite.h"
#include "tests/render/HeadlessFixture.h"
#include "tests/render/TestAssets.h"

using namespace blib;

namespace {
// One bone turning a quarter in 0.5 s ("turn"), a colour fade ("fade") and a 1 s loop ("spin").
const char* kSkeleton = R"({
 "skeleton": {"width": 20, "height": 20},
 "bones": [{"name": "root", "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
           {"name": "arm", "parent": "root", "x": 10, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
           {"name": "hand", "parent": "arm", "x": 10, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1}],
 "slots": [{"name": "hand", "bone": "hand", "attachment": "dot", "color": "ffffffff"}],
 "skins": [{"name": "default", "attachments": {"hand": {"dot": {"x": 0, "y": 0, "rotation": 0, "scaleX": 1,
            "scaleY": 1, "width": 4, "height": 4}}}}],
 "animations": {
  "turn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]}}},
  "hop": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.2, "x": 0, "y": 10, "curve": "stepped"},
                                           {"time": 0.4, "x": 0, "y": 0}]}}},
  "spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 180}, {"time": 1.0, "angle": 360}]}}}
 }
})";

class FxTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        dir = testAssetDir();
        ASSERT_TRUE(writePng(dir + "parts.png", 8, 8, [](int, int) { return Color4B{255, 255, 255, 255}; }));
        // The region name "dot" has to match the attachment name in kSkeleton, and its 4x4 size
        // lies within the 8x8 page written above.
        ASSERT_TRUE(FileUtils::writeStringToFile(
            "parts.png\nsize: 8,8\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
            "dot\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n",
            dir + "parts.atlas"));
        ASSERT_TRUE(FileUtils::writeStringToFile(kSkeleton, dir + "arm.json"));
    }
    void TearDown() override {
        // The base teardown clears the sprite frame and texture caches but not these two, so they
        // are emptied here, before it runs.
        SkeletonData::purgeCache();
        SkeletonAtlas::purgeCache();
        HeadlessFixture::TearDown();
    }
    // Loads the arm skeleton and hands it to the scene; callers get a plain pointer that they do
    // not own. It uses EXPECT because gtest's ASSERT macros need a function returning void, so a
    // failed load is reported and null is still returned.
    SkeletonAnimation* skeleton() {
        auto* s = SkeletonAnimation::createWithJsonFile(dir + "arm.json", dir + "parts.atlas");
        EXPECT_NE(s, nullptr);
        if (s) scene->addChild(s);
        return s;
    }
    std::string dir;
};
}  // namespace

// The "turn" animation lasts 0.5 s, so 29 frames reach 0.483 s and the 30th reaches the end.
// Completion has to come on that frame, once for each setAnimation call.
TEST_F(FxTest, OneShotCompletesOncePerPlayOnTheFrameItEnds) {
    SkeletonAnimation* s = skeleton();
    std::vector<uint64_t> completedAt;
    s->setCompleteListener([&](TrackEntry* e) {
        EXPECT_EQ(e->getAnimationName(), "turn");
        completedAt.push_back(director->getTotalFrames());
    });
    const uint64_t start = director->getTotalFrames();
    s->setAnimation(0, "turn", false);
    frame(29);
    EXPECT_TRUE(completedAt.empty());
    frame();
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_EQ(completedAt[0] - start, 29u);  // counted before the 30th frame ends: 30 frames of 1/60 s
    frame(60);
    EXPECT_EQ(completedAt.size(), 1u);  // the pose holds, no second completion
    // The arm sits at (10, 0) and the hand 10 units further along it. Turned by 90 degrees, that
    // offset (10, 0) becomes (0, 10), which puts the hand at (10, 10).
    const Vec2 hand = s->getBonePosition("hand");
    EXPECT_NEAR(hand.x, 10, 1e-3);
    EXPECT_NEAR(hand.y, 10, 1e-3);  // a quarter turn counter-clockwise
    s->setAnimation(0, "turn", false);
    frame(30);
    EXPECT_EQ(completedAt.size(), 2u);
}

TEST_F(FxTest, TimeScaleAndLoopsChangeWhenCompletionsCome) {
    SkeletonAnimation* s = skeleton();
    int completions = 0;
    s->setCompleteListener([&](TrackEntry*) { ++completions; });
    // At double speed each frame advances the animation by 1/30 s: 14 frames reach 0.467 s and the
    // 15th reaches the 0.5 s end.
    s->setTimeScale(2);
    s->setAnimation(0, "turn", false);
    frame(14);
    EXPECT_EQ(completions, 0);
    frame();
    EXPECT_EQ(completions, 1);
    s->setTimeScale(1);
    s->setAnimation(0, "spin", true);
    // 180 frames are 3 s, or three rounds of the 1 s loop. Each round reports a completion, on top
    // of the one already counted for "turn".
    frame(180);
    EXPECT_EQ(completions, 1 + 3);
    EXPECT_NEAR(s->getBonePosition("hand").x, 20, 1e-3);  // a whole turn: back at the start
}

TEST_F(FxTest, QueuedAnimationFollowsAndListenersMayReplaceOrRemove) {
    SkeletonAnimation* s = skeleton();
    std::vector<std::string> log;
    s->setStartListener([&](TrackEntry* e) { log.push_back("start " + e->getAnimationName()); });
    s->setEndListener([&](TrackEntry* e) { log.push_back("end " + e->getAnimationName()); });
    s->setAnimation(0, "turn", false);
    s->addAnimation(0, "hop", false);
    frame(30);
    EXPECT_EQ(s->getCurrent()->getAnimationName(), "hop");
    // The 13th frame is just past the key at 0.2 s. Linear interpolation towards the key at 0.4 s
    // would already have lowered the hand to about 9.2, outside the tolerance, so this tells a
    // stepped curve from a linear one.
    frame(13);  // 0.2 s into "hop": the stepped key holds
    EXPECT_NEAR(s->getBonePosition("hand").y, 10, 1e-3);
    // The order matters here: the outgoing entry reports its end before the queued one reports its
    // start.
    EXPECT_EQ(log, (std::vector<std::string>{"start turn", "end turn", "start hop"}));

    // The game's "removed when it completes".
    s->setCompleteListener([s](TrackEntry*) { s->removeFromParent(); });
    // Replaces "hop" while it is still running. The listener then detaches the skeleton from
    // inside its own update, so the update must survive losing its parent midway.
    s->setAnimation(0, "turn", false);
    frame(31);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(FxTest, MissingFilesOrAnimationsGiveNull) {
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile(dir + "none.json", dir + "parts.atlas"), nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile(dir + "arm.json", dir + "none.atlas"), nullptr);
    // This is well-formed JSON whose "bones" is a number instead of an array, so it tests the
    // check on structure rather than the parser.
    ASSERT_TRUE(FileUtils::writeStringToFile("{\"bones\": 3}", dir + "bad.json"));
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile(dir + "bad.json", dir + "parts.atlas"), nullptr);
    SkeletonAnimation* s = skeleton();
    // An unknown name must leave the track empty as well as return null, which the next check
    // confirms.
    EXPECT_EQ(s->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(s->getCurrent(), nullptr);
    auto* batch = SkeletonBatchNode::create(6000);
    EXPECT_EQ(batch->getCapacity(), 6000);
}

TEST_F(FxTest, ParticleSystemWithADurationRemovesItselfWhenItsParticlesAreGone) {
    ASSERT_TRUE(FileUtils::writeStringToFile(R"(<plist><dict>
        <key>maxParticles</key><real>30</real><key>duration</key><real>0.5</real>
        <key>particleLifespan</key><real>0.4</real><key>particleLifespanVariance</key><real>0</real>
        <key>speed</key><real>100</real><key>angle</key><real>90</real><key>gravityy</key><real>-50</real>
        <key>startParticleSize</key><real>8</real><key>finishParticleSize</key><real>2</real>
        <key>startColorAlpha</key><real>1</real><key>textureFileName</key><string>absent.png</string>
        </dict></plist>)", dir + "puff.plist"));
    ParticleSystem* p = ParticleSystem::create(dir + "puff.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 75);  // 30 particles / 0.4 s
    EXPECT_NE(p->getTexture(), nullptr);       // a default dot stands in for a missing texture
    p->setAutoRemoveOnFinish(true);
    scene->addChild(p);
    // At 75 particles per second, 10 frames emit about 12, well inside the bounds of 5 and 30
    // checked below.
    frame(10);
    EXPECT_GT(p->getParticleCount(), 5u);
    EXPECT_LE(p->getParticleCount(), 30u);
    frame(20);  // 0.5 s: still emitting
    EXPECT_EQ(p->getParent(), scene);
    // 32 frames are 0.533 s, past the 0.5 s duration, so emission has ended while recent particles
    // are still alive.
    frame(2);
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParent(), scene);  // its last particles live 0.4 s more
    // Another 0.5 s outlasts the 0.4 s life of the last particle. From here on p is not touched,
    // because its removal from the scene may have released it.
    frame(30);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(ParticleSystem::create(dir + "none.plist"), nullptr);
}

namespace {
// Lets the test see where the particles are.
struct ParticleProbe : ParticleSystem {
    // Builds the probe by hand, since ParticleSystem::create returns the base type. The limit of
    // one particle makes first() refer to the same particle throughout a test.
    static ParticleProbe* make() {
        auto* p = new ParticleProbe();
        p->autorelease();
        p->setTotalParticles(1);
        return p;
    }
    // With no particle it returns a point far from any expected position, so a position check
    // fails instead of reading an empty vector.
    Vec2 first() const { return m_particles.empty() ? Vec2(-999, -999) : m_particles[0].pos; }
};
}  // namespace

TEST_F(FxTest, ParticlesMoveUnderGravityFromTheirStartSpeed) {
    ParticleProbe* p = ParticleProbe::make();
    // At this rate about 16 particles fall due in the first frame, so the single slot is filled at
    // once and the motion lasts all 60 frames.
    p->setEmissionRate(1000);
    p->setLife(10);
    p->setSpeed(60);
    p->setAngle(0);  // along +x
    p->setGravity({0, -120});
    scene->addChild(p);
    frame(60);  // born in the first of these frames: one second of motion
    ASSERT_EQ(p->getParticleCount(), 1u);
    EXPECT_NEAR(p->first().x, 60, 1.5);
    // Gravity adds 2 units/s of downward speed per frame. Moving with the already updated speed
    // gives (2 + 4 + ... + 120) / 60 = 61, against 60 for continuous motion; the tolerance admits
    // both.
    EXPECT_NEAR(p->first().y, -61, 2.5);  // ½·g·t² by whole frames
    p->stopSystem();
    // The particle still has about 9 s to live, so being active depends on emission and not on
    // living particles.
    EXPECT_FALSE(p->isActive());
}

TEST_F(FxTest, AnimateShowsEachFrameForItsDelay) {
    // The pictures look alike and are told apart by pointer below, so each needs a SpriteFrame
    // object of its own.
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(SpriteFrame::create(Texture2D::createSolid(4, 4, {255, 255, 255, 255}), Rect(0, 0, 4, 4)));
    Sprite* s = Sprite::createWithSpriteFrame(frames[0]);
    scene->addChild(s);
    Animation* a = Animation::createWithSpriteFrames({frames[0], frames[1], frames[2]}, 0.1f);
    EXPECT_FLOAT_EQ(a->getDuration(), 0.3f);
    s->runAction(Animate::create(a));
    std::vector<int> shown;
    // 20 frames are 0.333 s, enough to run past the 0.3 s animation and see that the action is
    // gone while the last picture stays.
    for (int i = 0; i < 20; ++i) {
        frame();
        for (int k = 0; k < 3; ++k)
            if (s->getSpriteFrame() == frames[k]) shown.push_back(k);
    }
    // Frames 1–5 show the first picture, 6–11 the second, 12 on the third (which stays).
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 5);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 6);
    EXPECT_EQ(shown.back(), 2);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}
