#include <gtest/gtest.h>

#include "engine/core/RefPtr.h"
#include "tests/physics/PhysicsFixture.h"

using blib::Node;
using blib::PhysicsBody;
using blib::RefPtr;
using blib::Vec2;

namespace {

constexpr Masks kFalling{2, 2, 2};
constexpr Masks kFloor{2, 0, 2};

void expectNear(Vec2 actual, Vec2 expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

class BodyTest : public PhysicsFixture {};

// With gravity off a body keeps its velocity and moves on a straight line; with it on it falls.
TEST_F(BodyTest, GravityOffKeepsStraightLine) {
    PhysicsBody* straight = bubble({0, 0}, 3, {0, 0, 0}, 0, false);
    PhysicsBody* falling = bubble({0, 500}, 5, {0, 0, 0}, 0, true);
    straight->setVelocity({300, 200});
    falling->setVelocity({300, 200});
    frames(60);
    expectNear(straight->getPosition(), {300, 200}, 0.05f);
    expectNear(straight->getVelocity(), {300, 200}, 0.001f);
    expectNear(falling->getVelocity(), {300, 200 - 1200}, 0.05f);
    EXPECT_LT(falling->getPosition().y, 500 + 200 - 500);

    falling->setGravityEnable(false);
    const Vec2 v = falling->getVelocity();
    frames(30);
    expectNear(falling->getVelocity(), v, 0.001f);
}

// A node follows its body in its parent's space, and a body follows a node that others move.
TEST_F(BodyTest, NodeFollowsItsBody) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(50, 60);
    RefPtr<Node> child = Node::create();
    child->setPosition(10, 300);
    parent->addChild(child.get());

    RefPtr<PhysicsBody> body = bubble({0, 0}, 5, kFalling, 0, false);
    body->setNode(child.get());
    body->setVelocity({120, 0});
    frames(1);
    expectNear(child->getPosition(), {10 + 2, 300});  // 1/60 s at 120 units per second
    expectNear(body->getPosition(), {60 + 2, 360});
    EXPECT_EQ(child->getRotation(), 0);

    // The board scrolls: the parent moves and the body comes along, keeping its own motion.
    parent->setPosition(50, 160);
    frames(1);
    expectNear(body->getPosition(), {60 + 4, 460});
    expectNear(child->getPosition(), {10 + 4, 300});

    // An action places the node: the body jumps there.
    child->setPosition(200, 200);
    frames(1);
    expectNear(body->getPosition(), {250 + 2, 360});

    // Following off: the node stays where it is put and holds its body there, velocity or not.
    body->setNodeFollows(false);
    frames(5);
    expectNear(child->getPosition(), {202, 200});
    expectNear(body->getPosition(), {252, 360});
    body->setNodeFollows(true);
    frames(1);
    expectNear(child->getPosition(), {204, 200});
}

// A body can leave the world and come back while its node keeps it; it comes back where the node is now.
TEST_F(BodyTest, BodyLeavesAndRejoinsWhileNodeKeepsIt) {
    RefPtr<Node> node = Node::create();
    node->setPosition(100, 400);
    RefPtr<PhysicsBody> body = PhysicsBody::createCircle(28, {0.1f, 0.7f, 0});
    body->setNode(node.get());
    world.addBody(body.get());
    frames(10);
    const float fallen = node->getPositionY();
    EXPECT_LT(fallen, 400);

    EXPECT_EQ(world.getBodyOf(node.get()), body.get());
    body->removeFromWorld();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(world.getBodyOf(node.get()), nullptr);
    frames(10);
    EXPECT_EQ(node->getPositionY(), fallen) << "out of the world nothing moves it";

    node->setPosition(300, 500);
    world.addBody(body.get());
    EXPECT_EQ(body->getPosition(), Vec2(300, 500));
    frames(1);
    EXPECT_LT(node->getPositionY(), 500);
    EXPECT_NEAR(node->getPositionX(), 300, 0.001f);
}

// Static bodies move with their nodes, and collide where they are now (the top edge follows the board).
TEST_F(BodyTest, StaticBodyMovesWithItsNode) {
    RefPtr<Node> floorNode = Node::create();
    auto* floor = edge({0, 0}, {400, 0}, 10, kFloor);
    floor->setNode(floorNode.get());
    frames(1);
    floorNode->setPosition(0, 100);
    PhysicsBody* ball = bubble({200, 300}, 5, kFalling, 0, true);
    float lowest = 1e9f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        lowest = std::min(lowest, ball->getPosition().y);
    }
    EXPECT_EQ(floor->getPosition(), Vec2(0, 100));
    EXPECT_GT(lowest, 100 + 27.0f) << "the ball must land on the floor where it is now";
}

// A world with nothing dynamic in it skips its steps, and static bodies moved meanwhile (by their node
// over many frames, or straight) are still where a ball that comes later meets them. A static body that
// was never moved stays a floor too.
TEST_F(BodyTest, StaticBodiesMovedWhileNothingIsDynamicCollideWhereTheyAreNow) {
    RefPtr<Node> floorNode = Node::create();
    PhysicsBody* carried = edge({0, 0}, {100, 0}, 10, kFloor);
    carried->setNode(floorNode.get());
    PhysicsBody* placed = edge({0, 0}, {100, 0}, 11, kFloor);
    edge({400, 50}, {500, 50}, 12, kFloor);
    for (int i = 1; i <= 30; ++i) {
        floorNode->setPosition(0, 5.0f * i);
        placed->setPosition({200, 4.0f * i});
        frames(1);
    }
    struct Case {
        const char* what;
        float x, floorY;
    };
    const Case cases[] = {{"carried by its node", 50, 150}, {"placed straight", 250, 120}, {"never moved", 450, 50}};
    std::vector<PhysicsBody*> balls;
    for (const Case& c : cases) balls.push_back(bubble({c.x, 400}, 5, kFalling, 0, true));
    std::vector<float> lowest(balls.size(), 1e9f);
    for (int i = 0; i < 90; ++i) {
        frames(1);
        for (size_t k = 0; k < balls.size(); ++k) lowest[k] = std::min(lowest[k], balls[k]->getPosition().y);
    }
    for (size_t k = 0; k < balls.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_GT(lowest[k], cases[k].floorY + 20.0f) << "the ball must land on the floor where it is now";
        EXPECT_LT(lowest[k], cases[k].floorY + 40.0f) << "and not above it";
    }
    EXPECT_EQ(carried->getPosition(), Vec2(0, 150));
    EXPECT_EQ(placed->getPosition(), Vec2(200, 120));
}

// Disabled bodies stay in the world but take no part: a disabled floor lets the ball through, and a
// disabled ball does not fall.
TEST_F(BodyTest, DisabledBodyTakesNoPart) {
    PhysicsBody* floor = edge({0, 100}, {400, 100}, 10, kFloor);
    PhysicsBody* ball = bubble({200, 300}, 5, kFalling, 0, true);
    floor->setEnabled(false);
    ball->setEnabled(false);
    frames(10);
    EXPECT_EQ(ball->getPosition(), Vec2(200, 300));
    EXPECT_TRUE(inWorld(floor));

    ball->setEnabled(true);
    frames(45);
    EXPECT_LT(ball->getPosition().y, 100 - 28);

    floor->setEnabled(true);
    ball->setPosition({200, 300});
    ball->setVelocity({0, 0});
    float lowest = 1e9f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        lowest = std::min(lowest, ball->getPosition().y);
    }
    EXPECT_GT(lowest, 100 + 27.0f);
}

// Mass comes from density and area; "no rotation" survives a switch to static and back.
TEST_F(BodyTest, DynamicAndStaticSwitch) {
    PhysicsBody* b = bubble({0, 0}, 5, kFalling, 0, true);
    EXPECT_NEAR(b->getMass(), 0.1f * 3.14159265f * 28 * 28, 0.01f);
    b->setDynamic(false);
    frames(5);
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    b->setDynamic(true);
    b->setVelocity({0, 100});
    frames(1);
    EXPECT_GT(b->getPosition().y, 0);
    EXPECT_FALSE(b->isRotationEnabled());
}
