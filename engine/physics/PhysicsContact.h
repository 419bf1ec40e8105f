#pragma once
#include "engine/core/Types.h"

namespace blib {

class Node;
class PhysicsBody;

// What a begin-contact report tells its listener: the two bodies that just started to touch (in the
// world's own order, which is the same on every run), the normal pointing from A to B and one point of
// contact, both in world space.
class PhysicsContact final {
public:
    PhysicsContact(PhysicsBody* a, PhysicsBody* b, Vec2 normal, Vec2 point)
        : m_a(a), m_b(b), m_normal(normal), m_point(point) {}

    PhysicsBody* getBodyA() const { return m_a; }
    PhysicsBody* getBodyB() const { return m_b; }
    // The nodes the bodies belong to; either may be none.
    Node* getNodeA() const;
    Node* getNodeB() const;
    Vec2 getNormal() const { return m_normal; }
    Vec2 getPoint() const { return m_point; }

private:
    PhysicsBody* m_a;
    PhysicsBody* m_b;
    Vec2 m_normal;
    Vec2 m_point;
};

}  // namespace blib
