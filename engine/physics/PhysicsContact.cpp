/*
 * Looks up a contact's nodes through its two bodies.
 */
#include "engine/physics/PhysicsContact.h"

#include "engine/physics/PhysicsBody.h"

namespace blib {

// Read live, so a setNode during the report shows.
Node* PhysicsContact::getNodeA() const { return m_a->getNode(); }
Node* PhysicsContact::getNodeB() const { return m_b->getNode(); }

}  // namespace blib
