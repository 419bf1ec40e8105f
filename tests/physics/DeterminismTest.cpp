/*
 * Plays one fixed physics scene three times in the same process and demands the same 64-bit hash
 * from each run. One running hash takes in the tags of each reported pair and, after each frame,
 * the raw bytes of every remaining body's position, so even a last-bit rounding difference or a
 * changed order shows up. The listener also alters the run it observes, which lets an early
 * difference grow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

using blib::PhysicsBody;
using blib::PhysicsContact;
using blib::Vec2;

namespace {

void mix(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;  // FNV-1a
}

// A box of walls, a floor and bins, twenty bubbles thrown about; the listener vetoes some pairs and
// changes others, and removes bubbles that reach a sensor. Everything is hashed frame by frame.
uint64_t runScene(int extraBodiesBefore) {
    blib::AutoreleasePool pool;
    // Bodies made and dropped first change every pointer value of the run that follows.
    std::vector<blib::RefPtr<PhysicsBody>> padding;
    // The vector holds these bodies until the function returns, so their memory stays taken while
    // the scene's own bodies are allocated; they never join the world.
    for (int i = 0; i < extraBodiesBefore; ++i) padding.emplace_back(PhysicsBody::createCircle(5));

    blib::PhysicsWorld world;
    world.setGravity({0, -1200});
    auto edge = [&](Vec2 a, Vec2 b, int tag, uint32_t cat, uint32_t test, uint32_t col) {
        auto* e = PhysicsBody::createEdgeSegment(a, b, {0.1f, 1.0f, 0});
        e->setTag(tag);
        e->setCategoryBitmask(cat);
        e->setContactTestBitmask(test);
        e->setCollisionBitmask(col);
        world.addBody(e);
    };
    edge({0, 0}, {0, 840}, 1, 3, 3, 3);
    edge({616, 0}, {616, 840}, 1, 3, 3, 3);
    edge({0, 840}, {616, 840}, 2, 3, 3, 3);
    edge({0, 60}, {300, 0}, 10, 2, 0, 2);
    edge({316, 0}, {616, 60}, 10, 2, 0, 2);
    edge({300, -10}, {316, -10}, 12, 2, 2, 0);

    for (int i = 0; i < 20; ++i) {
        auto* b = PhysicsBody::createCircle(28, {0.1f, 0.7f, 0});
        b->setTag(i % 3 == 0 ? 3 : 5);
        const uint32_t m = i % 3 == 0 ? 3 : 2;
        b->setCategoryBitmask(m);
        b->setContactTestBitmask(m);
        b->setCollisionBitmask(m);
        // Bubbles 0, 4, 8, 12 and 16 share a negative group and so pass through one another.
        b->setGroup(i % 4 == 0 ? -1 : 0);
        b->setRotationEnable(i % 2 == 0);
        // Neighbours start overlapped: bubble 0 at (40, 300) and bubble 1 at (67, 321) are about
        // 34 apart while their radii add up to 56.
        b->setPosition({40.0f + 27 * i, 300.0f + 21 * (i % 7)});
        b->setVelocity({(i * 37 % 200) - 100.0f, (i * 53 % 300) - 150.0f});
        world.addBody(b);
    }

    uint64_t h = 14695981039346656037ull;
    world.addContactListener([&](PhysicsContact& c) {
        PhysicsBody* a = c.getBodyA();
        PhysicsBody* b = c.getBodyB();
        const int tags[2] = {a->getTag(), b->getTag()};
        mix(h, tags, sizeof tags);
        if (a->getTag() == 12 || b->getTag() == 12) {
            (a->getTag() == 12 ? b : a)->removeFromWorld();
            return true;
        }
        if (a->getTag() == 3 && b->getTag() == 3) return false;
        // Only body A is slowed, so which of the two the world calls A steers the run as well as
        // the hash.
        if (a->getTag() == 3) a->setVelocity(a->getVelocity() * 0.9f);
        return true;
    });
    for (int frame = 0; frame < 600; ++frame) {
        for (int s = 0; s < 3; ++s) world.step(1.0f / 180.0f);
        for (const PhysicsBody* b : world.getBodies()) {
            const Vec2 p = b->getPosition();
            mix(h, &p, sizeof p);
        }
    }
    const size_t left = world.getBodies().size();
    mix(h, &left, sizeof left);
    return h;
}

}  // namespace

TEST(PhysicsDeterminism, SameInputsGiveSameRun) {
    const uint64_t first = runScene(0);
    EXPECT_EQ(runScene(0), first);
    EXPECT_EQ(runScene(37), first) << "the run must not depend on where the bodies live in memory";
}
