#include <gtest/gtest.h>

#include "engine/core/RefPtr.h"
#include "tests/physics/PhysicsFixture.h"

using blib::PhysicsBody;
using blib::PhysicsContact;
using blib::RefPtr;
using blib::Vec2;

namespace {

constexpr Masks kFalling{2, 2, 2};
constexpr Masks kBinSensor{2, 2, 0};

PhysicsBody* other(PhysicsContact& c, int tag) {
    return c.getBodyA()->getTag() == tag ? c.getBodyB() : c.getBodyA();
}

}  // namespace

class ChangesInReportTest : public PhysicsFixture {
protected:
    // A falling bubble whose node is kept alive by its body alone (as a bubble is once its owner let go).
    PhysicsBody* nodeBubble(Vec2 at) {
        PhysicsBody* b = bubble(at, 5, kFalling, -1, true);
        TrackedNode* n = TrackedNode::make();
        n->setPosition(at);
        b->setNode(n);
        n->release();
        return b;
    }
};

// Bubbles removed from inside a report are out after the step, their nodes freed; a bubble touching two
// sensors in the same sub-step is reported once (it is gone for the second).
TEST_F(ChangesInReportTest, RemovedInsideReportAreGoneAfterStep) {
    edge({0, 100}, {400, 100}, 12, kBinSensor);
    edge({0, 100}, {400, 100}, 13, kBinSensor);
    PhysicsBody* first = nodeBubble({50, 150});
    PhysicsBody* second = nodeBubble({150, 150});
    PhysicsBody* later = nodeBubble({250, 300});
    ASSERT_EQ(TrackedNode::alive, 3);

    answer = [](PhysicsContact& c) {
        PhysicsBody* b = c.getBodyA()->getTag() == 5 ? c.getBodyA() : c.getBodyB();
        b->removeFromWorld();
        EXPECT_EQ(b->getWorld(), nullptr) << "the body is out as far as callers can tell";
        return true;
    };
    frames(15);
    EXPECT_FALSE(inWorld(first));
    EXPECT_FALSE(inWorld(second));
    EXPECT_TRUE(inWorld(later));
    EXPECT_EQ(TrackedNode::alive, 1) << "the removed bubbles' nodes are released after the step";
    EXPECT_EQ(reports.size(), 2u) << "one report per removed bubble, although each touched two sensors";

    frames(30);
    EXPECT_FALSE(inWorld(later));
    EXPECT_EQ(TrackedNode::alive, 0);
    EXPECT_EQ(reports.size(), 3u);
}

// Changes made in a report other than removal: a type change and a disable wait for the end of the step,
// a removal undone in the same report leaves the body in, velocity and gravity apply at once.
TEST_F(ChangesInReportTest, OtherChangesInsideReportTakeEffectSafely) {
    edge({0, 100}, {500, 100}, 12, kBinSensor);
    RefPtr<PhysicsBody> frozen = bubble({50, 150}, 5, kFalling, -1, true);
    RefPtr<PhysicsBody> disabled = bubble({150, 150}, 5, kFalling, -1, true);
    RefPtr<PhysicsBody> readded = bubble({250, 150}, 5, kFalling, -1, true);
    RefPtr<PhysicsBody> stopped = bubble({350, 150}, 5, kFalling, -1, true);
    frozen->setTag(20);
    disabled->setTag(21);
    readded->setTag(22);
    stopped->setTag(23);

    answer = [&](PhysicsContact& c) {
        PhysicsBody* b = other(c, 12);
        switch (b->getTag()) {
            case 20: b->setDynamic(false); break;
            case 21: b->setEnabled(false); break;
            case 22:
                b->removeFromWorld();
                world.addBody(b);
                break;
            case 23:
                b->setVelocity({0, 0});
                b->setGravityEnable(false);
                break;
        }
        return true;
    };
    frames(20);
    ASSERT_EQ(reports.size(), 4u);

    const Vec2 frozenAt = frozen->getPosition(), disabledAt = disabled->getPosition();
    const Vec2 stoppedAt = stopped->getPosition(), readdedAt = readded->getPosition();
    frames(10);
    EXPECT_FALSE(frozen->isDynamic());
    EXPECT_EQ(frozen->getPosition(), frozenAt) << "a static body stays put";
    EXPECT_TRUE(inWorld(disabled.get()));
    EXPECT_EQ(disabled->getPosition(), disabledAt) << "a disabled body takes no part";
    EXPECT_EQ(stopped->getPosition(), stoppedAt) << "no gravity and no velocity: it hangs where it stopped";
    EXPECT_TRUE(inWorld(readded.get()));
    EXPECT_LT(readded->getPosition().y, readdedAt.y) << "removed and added back at once: still falling";
    EXPECT_EQ(reports.size(), 4u);
}

// Removing every body from inside a report, the reporting pair included.
TEST_F(ChangesInReportTest, RemovingEverythingInsideReport) {
    edge({0, 100}, {400, 100}, 12, kBinSensor);
    nodeBubble({50, 150});
    nodeBubble({50, 400});
    answer = [&](PhysicsContact&) {
        world.removeAllBodies();
        return true;
    };
    frames(20);
    EXPECT_TRUE(world.getBodies().empty());
    EXPECT_EQ(TrackedNode::alive, 0);
    EXPECT_EQ(reports.size(), 1u);
    frames(5);  // an empty world steps quietly
}

// A world that goes away with bodies still in it frees the nodes they kept; bodies held elsewhere survive it
// and can join another world.
TEST_F(ChangesInReportTest, WorldDestructionReleasesBodiesAndNodes) {
    RefPtr<PhysicsBody> kept;
    {
        blib::PhysicsWorld w;
        auto* a = PhysicsBody::createCircle(28);
        auto* n = TrackedNode::make();
        a->setNode(n);
        w.addBody(a);
        n->release();
        kept = PhysicsBody::createCircle(10);
        w.addBody(kept.get());
        w.step(1.0f / 180.0f);
        EXPECT_EQ(TrackedNode::alive, 1);
    }
    EXPECT_EQ(TrackedNode::alive, 0);
    EXPECT_EQ(kept->getWorld(), nullptr);
    world.addBody(kept.get());
    frames(2);
    EXPECT_LT(kept->getPosition().y, 0);
}
