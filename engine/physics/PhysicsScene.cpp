#include "engine/physics/PhysicsScene.h"

namespace blib {

PhysicsScene::PhysicsScene() : m_world(std::make_unique<PhysicsWorld>()) {}

// The world goes first: its bodies let go of their nodes while the scene still holds its children.
PhysicsScene::~PhysicsScene() { m_world.reset(); }

PhysicsScene* PhysicsScene::create() {
    auto* s = new PhysicsScene();
    s->init();
    s->autorelease();
    return s;
}

PhysicsWorld* PhysicsScene::worldOf(const Node* node) {
    if (!node) return nullptr;
    auto* scene = dynamic_cast<PhysicsScene*>(node->getScene());
    return scene ? scene->getPhysicsWorld() : nullptr;
}

}  // namespace blib
