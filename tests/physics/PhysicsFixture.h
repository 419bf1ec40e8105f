#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

// A node that counts how many of its kind are alive, to see who frees what.
class TrackedNode final : public blib::Node {
public:
    static inline int alive = 0;
    // Owned by the caller (one reference, not autoreleased).
    static TrackedNode* make() { return new TrackedNode(); }

private:
    TrackedNode() { ++alive; }
    ~TrackedNode() override { --alive; }
};

struct Masks {
    uint32_t category, contactTest, collision;
};

struct Report {
    int tagA, tagB;
    // Order-free comparison: the world's A/B order is its own.
    bool is(int x, int y) const { return (tagA == x && tagB == y) || (tagA == y && tagB == x); }
};

// A world with the level's gravity, stepped the level's way: three sub-steps of 1/180 s per frame. Every
// report is recorded; `answer` decides what the listener says.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TrackedNode::alive = 0;
        world.setGravity({0, -1200});
        world.addContactListener([this](blib::PhysicsContact& c) {
            reports.push_back({c.getBodyA()->getTag(), c.getBodyB()->getTag()});
            return answer(c);
        });
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            for (int s = 0; s < 3; ++s) world.step(1.0f / 180.0f);
    }

    // A bubble as the board makes it: radius 28, density 0.1, restitution 0.7, no friction, no rotation.
    blib::PhysicsBody* bubble(blib::Vec2 at, int tag, Masks m, int group = 0, bool gravity = true) {
        auto* b = blib::PhysicsBody::createCircle(28, {0.1f, 0.7f, 0.0f});
        setUp(b, tag, m, group);
        b->setGravityEnable(gravity);
        b->setRotationEnable(false);
        b->setPosition(at);
        world.addBody(b);
        return b;
    }

    // An edge of the level: restitution 1, no friction, 1 unit thick.
    blib::PhysicsBody* edge(blib::Vec2 a, blib::Vec2 b, int tag, Masks m) {
        auto* e = blib::PhysicsBody::createEdgeSegment(a, b, {0.1f, 1.0f, 0.0f}, 1.0f);
        setUp(e, tag, m, 0);
        world.addBody(e);
        return e;
    }

    static void setUp(blib::PhysicsBody* b, int tag, Masks m, int group) {
        b->setTag(tag);
        b->setCategoryBitmask(m.category);
        b->setContactTestBitmask(m.contactTest);
        b->setCollisionBitmask(m.collision);
        b->setGroup(group);
    }

    bool inWorld(const blib::PhysicsBody* b) const {
        const auto& all = world.getBodies();
        return std::find(all.begin(), all.end(), b) != all.end();
    }

    int countReports(int x, int y) const {
        return static_cast<int>(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.is(x, y); }));
    }

    // The pool outlives the world, so bodies and nodes handed to it are released after the world is gone.
    blib::AutoreleasePool pool;
    std::function<bool(blib::PhysicsContact&)> answer = [](blib::PhysicsContact&) { return true; };
    std::vector<Report> reports;
    blib::PhysicsWorld world;
};
