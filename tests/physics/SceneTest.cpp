#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/physics/PhysicsScene.h"
#include "tests/physics/PhysicsFixture.h"

using blib::PhysicsBody;
using blib::PhysicsScene;
using blib::RefPtr;

// The level's way: the scene owns the world, bubbles find it through the scene they are in, and the world
// lets go of every node it kept when the scene goes.
TEST(PhysicsSceneTest, SceneOwnsTheWorldOfItsNodes) {
    TrackedNode::alive = 0;
    {
        blib::AutoreleasePool pool;
        RefPtr<PhysicsScene> scene = PhysicsScene::create();
        RefPtr<blib::Node> layer = blib::Node::create();
        scene->addChild(layer.get());
        TrackedNode* bubble = TrackedNode::make();
        layer->addChild(bubble);
        bubble->release();
        EXPECT_EQ(PhysicsScene::worldOf(bubble), scene->getPhysicsWorld());
        EXPECT_EQ(PhysicsScene::worldOf(layer.get()), scene->getPhysicsWorld());

        RefPtr<blib::Node> loose = blib::Node::create();
        EXPECT_EQ(PhysicsScene::worldOf(loose.get()), nullptr);

        auto* body = PhysicsBody::createCircle(28);
        body->setNode(bubble);
        PhysicsScene::worldOf(bubble)->addBody(body);
        // The bubble leaves the board but its body is still in the world: the world keeps it alive.
        bubble->removeFromParent();
        EXPECT_EQ(TrackedNode::alive, 1);
    }
    EXPECT_EQ(TrackedNode::alive, 0);
    blib::Director::destroyInstance();
}
