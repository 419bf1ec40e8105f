#pragma once
#include <memory>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace blib {

// A scene that owns a physics world for the nodes in it. The world never steps by itself: whoever runs
// the scene steps it (the level does, by fixed sub-steps every frame). The world, and with it every body
// still in it, goes when the scene does.
class PhysicsScene : public Scene {
public:
    static PhysicsScene* create();
    PhysicsWorld* getPhysicsWorld() const { return m_world.get(); }
    // The world of the scene `node` is in, or none.
    static PhysicsWorld* worldOf(const Node* node);

protected:
    PhysicsScene();
    ~PhysicsScene() override;

private:
    std::unique_ptr<PhysicsWorld> m_world;
};

}  // namespace blib
