#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using blib::PhysicsBody;
using blib::PhysicsContact;
using blib::Vec2;

namespace {

constexpr Masks kBoard{1, 1, 1};
constexpr Masks kFalling{2, 2, 2};
constexpr Masks kBinFloor{2, 0, 2};
constexpr Masks kBinSensor{2, 2, 0};
constexpr Masks kWall{3, 3, 3};

}  // namespace

class ContactTest : public PhysicsFixture {};

// A falling bubble drops through the board (masks 2 against category 1) and bounces off a bin floor.
TEST_F(ContactTest, FallingBubblePassesThroughBoardAndBouncesOffFloor) {
    PhysicsBody* board = bubble({100, 200}, 4, kBoard, -1, false);
    PhysicsBody* falling = bubble({100, 300}, 5, kFalling, -1, true);
    edge({0, 0}, {300, 0}, 10, kBinFloor);

    float lowest = 1e9f;
    bool passedBoard = false, bounced = false;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        lowest = std::min(lowest, falling->getPosition().y);
        passedBoard = passedBoard || falling->getPosition().y < 200 - 56;
        bounced = bounced || (passedBoard && falling->getVelocity().y > 0);
    }
    EXPECT_TRUE(passedBoard);
    EXPECT_TRUE(bounced);
    EXPECT_GT(lowest, 28 - 1.0f) << "the bubble must rest on the floor, not sink through it";
    EXPECT_EQ(board->getPosition(), Vec2(100, 200)) << "the falling bubble must not push the board bubble";
    EXPECT_EQ(board->getVelocity(), Vec2(0, 0));
    EXPECT_TRUE(reports.empty()) << "no contact-test mask matches, so nothing is reported";
}

// A bin sensor is reported once as the bubble crosses it, and does not slow it down whatever the answer.
TEST_F(ContactTest, SensorReportsOnceAndNeverCollides) {
    PhysicsBody* falling = bubble({100, 200}, 5, kFalling, -1, true);
    edge({0, 100}, {200, 100}, 12, kBinSensor);

    float lastVy = 0;
    bool alwaysFaster = true;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        alwaysFaster = alwaysFaster && falling->getVelocity().y < lastVy;
        lastVy = falling->getVelocity().y;
    }
    EXPECT_LT(falling->getPosition().y, 100 - 28);
    EXPECT_TRUE(alwaysFaster) << "the sensor must not push back";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].is(5, 12));
}

// A "false" lets the bubble fly through a wall, and the pair stays quiet while they overlap; once they
// have separated the next touch is a new begin, and "true" then bounces it.
TEST_F(ContactTest, VetoedPairIsIgnoredUntilSeparation) {
    world.setGravity({0, 0});
    PhysicsBody* shot = bubble({0, 100}, 3, kBoard, 0, false);
    edge({100, 0}, {100, 200}, 1, kWall);
    shot->setVelocity({300, 0});

    answer = [](PhysicsContact&) { return false; };
    frames(40);  // 0.67 s: well past the wall, after about 0.19 s of overlap
    EXPECT_GT(shot->getPosition().x, 100 + 28);
    EXPECT_EQ(shot->getVelocity(), Vec2(300, 0));
    EXPECT_EQ(reports.size(), 1u);

    answer = [](PhysicsContact&) { return true; };
    shot->setVelocity({-300, 0});
    frames(40);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_GT(shot->getPosition().x, 100) << "this time the wall must bounce it back";
    EXPECT_GT(shot->getVelocity().x, 0);
}

// Groups and masks decide collisions; contact-test masks decide reports, each on their own.
TEST_F(ContactTest, GroupsAndMasksDecideCollisionAndReportSeparately) {
    struct Case {
        const char* name;
        Masks a, b;
        int groupA, groupB;
        bool collide, report;
    };
    const Case cases[] = {
        {"masks both ways", {1, 0, 1}, {1, 0, 1}, 0, 0, true, false},
        {"collision mask one way only", {1, 0, 1}, {2, 0, 1}, 0, 0, false, false},
        {"contact test both ways, no collision", {1, 1, 0}, {1, 1, 0}, 0, 0, false, true},
        {"contact test one way only", {1, 1, 1}, {1, 0, 1}, 0, 0, true, false},
        {"same negative group beats the masks", {1, 1, 1}, {1, 1, 1}, -1, -1, false, true},
        {"same positive group beats the masks", {1, 0, 0}, {2, 0, 0}, 3, 3, true, false},
        {"different groups fall back to masks", {1, 0, 1}, {1, 0, 1}, -1, -2, true, false},
        {"different positive groups, masks apart", {1, 0, 0}, {1, 0, 0}, 1, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blib::AutoreleasePool casePool;
        blib::PhysicsWorld w;
        int seen = 0;
        w.addContactListener([&](PhysicsContact&) { ++seen; return true; });
        auto* a = PhysicsBody::createCircle(28, {0.1f, 1.0f, 0});
        auto* b = PhysicsBody::createCircle(28, {0.1f, 1.0f, 0});
        setUp(a, 1, c.a, c.groupA);
        setUp(b, 2, c.b, c.groupB);
        a->setPosition({0, 0});
        b->setPosition({100, 0});
        a->setVelocity({200, 0});
        b->setVelocity({-200, 0});
        w.addBody(a);
        w.addBody(b);
        for (int i = 0; i < 60; ++i) w.step(1.0f / 180.0f);
        EXPECT_EQ(a->getVelocity().x < 0, c.collide);
        EXPECT_EQ(seen == 1, c.report);
        EXPECT_LE(seen, 1);
    }
}

// An edge box is one body: touched on two sides at once it reports once, and one "false" lets the bubble
// through all of it rather than bouncing it off the next side.
TEST_F(ContactTest, EdgeBoxReportsOncePerBodyPair) {
    world.setGravity({0, 0});
    auto* paddle = PhysicsBody::createEdgeBox({70, 23}, {0.1f, 1.0f, 0}, 1.0f, {35, 10});
    setUp(paddle, 9, kWall, 0);
    paddle->setPosition({100, 100});
    world.addBody(paddle);
    PhysicsBody* ball = bubble({135, 200}, 5, {3, 3, 3}, 0, false);
    ball->setVelocity({0, -400});

    int asked = 0;
    answer = [&](PhysicsContact&) { return ++asked > 1; };  // only the first answer is "no"
    frames(40);
    EXPECT_EQ(asked, 1);
    EXPECT_LT(ball->getPosition().y, 100 - 28) << "the bubble must leave through the bottom of the box";
    EXPECT_EQ(ball->getVelocity(), Vec2(0, -400));
}

// Several listeners all hear the report; any "false" takes the collision away.
TEST_F(ContactTest, EveryListenerHearsAndAnyFalseVetoes) {
    world.setGravity({0, 0});
    PhysicsBody* shot = bubble({0, 100}, 3, kBoard, 0, false);
    edge({100, 0}, {100, 200}, 1, kWall);
    shot->setVelocity({300, 0});
    int second = 0;
    const int id = world.addContactListener([&](PhysicsContact&) { ++second; return false; });
    frames(40);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(second, 1);
    EXPECT_GT(shot->getPosition().x, 100 + 28);

    world.removeContactListener(id);
    shot->setVelocity({-300, 0});
    frames(40);
    EXPECT_EQ(second, 1) << "a removed listener is not called";
    EXPECT_GT(shot->getVelocity().x, 0);
}
