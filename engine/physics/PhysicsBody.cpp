#include "engine/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "engine/core/Node.h"
#include "engine/physics/PhysicsWorld.h"

namespace blib {

// One shape as made: kept so that mass and moment can be worked out again when the body turns dynamic
// or its rotation is switched.
struct PhysicsBody::Part {
    enum class Kind { Circle, Segment } kind;
    Vec2 a, b;       // circle: a is the centre; segment: the two ends
    float radius;    // circle radius or half the edge thickness
    PhysicsMaterial material;
};

namespace {

uint64_t s_nextSerial = 1;

cpVect toCp(Vec2 v) { return cpv(v.x, v.y); }
Vec2 fromCp(cpVect v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Per-body "no gravity": integrate as usual with the world's gravity left out.
void velocityWithoutGravity(cpBody* body, cpVect /*gravity*/, cpFloat damping, cpFloat dt) {
    cpBodyUpdateVelocity(body, cpvzero, damping, dt);
}

// Where the node's anchor sits in world space, the point its body is placed at.
Vec2 worldPositionOf(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

PhysicsBody::PhysicsBody(bool dynamic) : m_serial(s_nextSerial++), m_dynamic(dynamic) {
    m_body = dynamic ? cpBodyNew(1.0, INFINITY) : cpBodyNewStatic();
    cpBodySetUserData(m_body, this);
}

PhysicsBody::~PhysicsBody() {
    // A world or its pending list holds a reference while Chipmunk knows the body, so it is out by now.
    for (cpShape* s : m_shapes) cpShapeFree(s);
    cpBodyFree(m_body);
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, Vec2 offset) {
    auto* body = new PhysicsBody(true);
    body->addPart({Part::Kind::Circle, offset, offset, radius, material});
    body->finishShapes();
    body->autorelease();
    return body;
}

PhysicsBody* PhysicsBody::createEdgeSegment(Vec2 a, Vec2 b, const PhysicsMaterial& material, float thickness) {
    auto* body = new PhysicsBody(false);
    body->addPart({Part::Kind::Segment, a, b, thickness / 2, material});
    body->finishShapes();
    body->autorelease();
    return body;
}

PhysicsBody* PhysicsBody::createEdgeBox(Size size, const PhysicsMaterial& material, float thickness, Vec2 offset) {
    auto* body = new PhysicsBody(false);
    const float hw = size.width / 2, hh = size.height / 2;
    const Vec2 corners[4] = {offset + Vec2(-hw, -hh), offset + Vec2(hw, -hh), offset + Vec2(hw, hh),
                             offset + Vec2(-hw, hh)};
    for (int i = 0; i < 4; ++i)
        body->addPart({Part::Kind::Segment, corners[i], corners[(i + 1) % 4], thickness / 2, material});
    body->finishShapes();
    body->autorelease();
    return body;
}

void PhysicsBody::addPart(const Part& part) {
    cpShape* shape = part.kind == Part::Kind::Circle
                         ? cpCircleShapeNew(m_body, part.radius, toCp(part.a))
                         : cpSegmentShapeNew(m_body, toCp(part.a), toCp(part.b), part.radius);
    cpShapeSetElasticity(shape, part.material.restitution);
    cpShapeSetFriction(shape, part.material.friction);
    cpShapeSetUserData(shape, this);
    m_shapes.push_back(shape);
    m_parts.push_back(part);
}

void PhysicsBody::finishShapes() {
    applyFilter();
    applyMassAndMoment();
}

// Mass and moment are set on the body directly rather than through shape densities, so that Chipmunk
// never recomputes them behind our back (it would undo "no rotation").
void PhysicsBody::applyMassAndMoment() {
    double mass = 0, moment = 0;
    for (const Part& p : m_parts) {
        const double area = p.kind == Part::Kind::Circle ? cpAreaForCircle(0, p.radius)
                                                          : cpAreaForSegment(toCp(p.a), toCp(p.b), p.radius);
        const double m = p.material.density * area;
        mass += m;
        moment += p.kind == Part::Kind::Circle ? cpMomentForCircle(m, 0, p.radius, toCp(p.a))
                                               : cpMomentForSegment(m, toCp(p.a), toCp(p.b), p.radius);
    }
    // Shapes without density still need some mass to move at all.
    if (!(mass > 0)) mass = 1;
    if (!(moment > 0)) moment = INFINITY;
    m_mass = static_cast<float>(mass);
    if (cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC) {
        cpBodySetMass(m_body, mass);
        cpBodySetMoment(m_body, m_rotationEnabled ? moment : INFINITY);
        if (!m_rotationEnabled) {
            cpBodySetAngle(m_body, 0);
            cpBodySetAngularVelocity(m_body, 0);
        }
    }
}

// Chipmunk's own filter only weeds out pairs that can neither collide nor be reported; the exact rules
// (groups of both signs, contact tests for pairs that do not collide) are applied in the world's begin
// handler. Chipmunk's groups are left unused: its "same group never collides" has no positive case.
void PhysicsBody::applyFilter() {
    const bool positiveGroup = m_group > 0;
    const cpShapeFilter filter = cpShapeFilterNew(
        CP_NO_GROUP, positiveGroup ? CP_ALL_CATEGORIES : m_category,
        positiveGroup ? CP_ALL_CATEGORIES : (m_collision | m_contactTest));
    for (cpShape* s : m_shapes) cpShapeSetFilter(s, filter);
}

bool PhysicsBody::collides(const PhysicsBody& a, const PhysicsBody& b) {
    if (a.m_group != 0 && a.m_group == b.m_group) return a.m_group > 0;
    return (a.m_category & b.m_collision) != 0 && (b.m_category & a.m_collision) != 0;
}

bool PhysicsBody::reports(const PhysicsBody& a, const PhysicsBody& b) {
    return (a.m_category & b.m_contactTest) != 0 && (b.m_category & a.m_contactTest) != 0;
}

void PhysicsBody::setCategoryBitmask(uint32_t bits) {
    m_category = bits;
    applyFilter();
}

void PhysicsBody::setContactTestBitmask(uint32_t bits) {
    m_contactTest = bits;
    applyFilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t bits) {
    m_collision = bits;
    applyFilter();
}

void PhysicsBody::setGroup(int group) {
    m_group = group;
    applyFilter();
}

void PhysicsBody::setNode(Node* node) {
    if (node == m_node) return;
    m_node = node;
    m_seenNode = false;
    holdNode();
}

void PhysicsBody::holdNode() {
    Node* want = (m_world || m_spaceWorld) ? m_node : nullptr;
    if (want == m_heldNode) return;
    if (want) want->retain();
    Node* old = m_heldNode;
    m_heldNode = want;
    // Last: letting go of the node may free it, and with it the node's own reference to this body.
    if (old) old->release();
}

void PhysicsBody::removeFromWorld() {
    if (m_world) m_world->removeBody(this);
}

void PhysicsBody::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    syncSpace();
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == m_dynamic) return;
    m_dynamic = dynamic;
    m_typeDirty = true;
    syncSpace();
}

void PhysicsBody::applyType() {
    if (!m_typeDirty) return;
    m_typeDirty = false;
    cpBodySetType(m_body, m_dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    if (m_dynamic) {
        applyMassAndMoment();
        cpBodySetVelocityUpdateFunc(m_body, m_gravityEnabled ? cpBodyUpdateVelocity : velocityWithoutGravity);
    }
}

void PhysicsBody::setGravityEnable(bool on) {
    m_gravityEnabled = on;
    cpBodySetVelocityUpdateFunc(m_body, on ? cpBodyUpdateVelocity : velocityWithoutGravity);
}

void PhysicsBody::setRotationEnable(bool on) {
    if (on == m_rotationEnabled) return;
    m_rotationEnabled = on;
    applyMassAndMoment();
}

void PhysicsBody::setVelocity(Vec2 v) {
    if (cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC) cpBodySetVelocity(m_body, toCp(v));
}

Vec2 PhysicsBody::getVelocity() const { return fromCp(cpBodyGetVelocity(m_body)); }

Vec2 PhysicsBody::getPosition() const { return fromCp(cpBodyGetPosition(m_body)); }

void PhysicsBody::setPosition(Vec2 p) { setBodyPosition(p); }

void PhysicsBody::setBodyPosition(Vec2 p) {
    cpBodySetPosition(m_body, toCp(p));
    // A static body's shapes stay where they were indexed until the world next steps something that could
    // touch them. A moving board would otherwise cost a tree update per bubble per sub-step, also while
    // nothing in the world is dynamic (a level's waits) and no one asks where the shapes are.
    if (m_spaceWorld && cpBodyGetType(m_body) != CP_BODY_TYPE_DYNAMIC) {
        m_reindexDirty = true;
        m_spaceWorld->m_staleStatics = true;
    }
}

void PhysicsBody::reindexIfStale() {
    if (!m_reindexDirty || !m_spaceWorld) return;
    cpSpaceReindexShapesForBody(m_spaceWorld->m_space, m_body);
    m_reindexDirty = false;
}

// Whatever a locked world would have to do waits for the end of its step; the rest happens now, so a
// body never stays behind in a space it should have left.
void PhysicsBody::syncSpace() {
    PhysicsWorld* want = m_enabled ? m_world : nullptr;
    auto waitFor = [this](PhysicsWorld* w) {
        if (!w->isLocked()) return false;
        w->deferSync(this);
        holdNode();
        return true;
    };
    if (m_spaceWorld && (want != m_spaceWorld || m_typeDirty)) {
        if (waitFor(m_spaceWorld)) return;
        leaveSpace();
    }
    if (!m_spaceWorld) {
        applyType();
        m_reindexDirty = false;  // joining indexes the shapes where the body is
        if (want) {
            if (waitFor(want)) return;
            joinSpace(want);
        }
    }
    if (m_spaceWorld && m_reindexDirty) {
        if (waitFor(m_spaceWorld)) return;
        cpSpaceReindexShapesForBody(m_spaceWorld->m_space, m_body);
        m_reindexDirty = false;
    }
    holdNode();
}

void PhysicsBody::joinSpace(PhysicsWorld* world) {
    cpSpace* space = world->m_space;
    m_seenNode = false;
    if (m_node) {
        const Vec2 w = worldPositionOf(m_node);
        cpBodySetPosition(m_body, toCp(w));
        m_lastNodeWorld = m_lastBodyWritten = w;
        m_seenNode = true;
    }
    cpSpaceAddBody(space, m_body);
    for (cpShape* s : m_shapes) cpSpaceAddShape(space, s);
    m_spaceWorld = world;
    if (cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC) ++world->m_dynamicInSpace;
}

void PhysicsBody::leaveSpace() {
    cpSpace* space = m_spaceWorld->m_space;
    for (cpShape* s : m_shapes) cpSpaceRemoveShape(space, s);
    cpSpaceRemoveBody(space, m_body);
    if (cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC) --m_spaceWorld->m_dynamicInSpace;
    m_spaceWorld->forgetPairs(this);
    m_spaceWorld = nullptr;
}

// Before a step: a node moved by anyone but this body carries the body along; a node that does not
// follow (and any static body's node) pins its body in place.
void PhysicsBody::pullFromNode(ParentTransforms& parents) {
    if (!m_node) return;
    const Node* parent = m_node->getParent();
    // The same sums as parent->convertToWorldSpace(), so the position is the very same float.
    const Vec2 w = parent ? parents.of(parent).apply(m_node->getPosition()) : m_node->getPosition();
    const bool nodeMoved = !m_seenNode || w != m_lastNodeWorld;
    const bool nodeLeads = !m_nodeFollows || cpBodyGetType(m_body) != CP_BODY_TYPE_DYNAMIC;
    if (nodeMoved || (nodeLeads && getPosition() != w)) {
        setBodyPosition(w);
        m_lastBodyWritten = w;
    }
    m_lastNodeWorld = w;
    m_seenNode = true;
}

const AffineTransform& PhysicsBody::ParentTransforms::of(const Node* parent) {
    for (const auto& [node, t] : m_known)
        if (node == parent) return t;
    m_known.emplace_back(parent, parent->getNodeToWorldTransform());
    return m_known.back().second;
}

bool PhysicsBody::hasMovedSincePush() const {
    if (!m_node || cpBodyGetType(m_body) != CP_BODY_TYPE_DYNAMIC) return false;
    if (m_nodeFollows) return getPosition() != m_lastBodyWritten;
    return getPosition() != m_lastNodeWorld || m_lastBodyWritten != m_lastNodeWorld;
}

// After a step: a following node takes up where its dynamic body went; a node that does not follow
// takes its body back.
void PhysicsBody::pushToNode() {
    if (!m_node || cpBodyGetType(m_body) != CP_BODY_TYPE_DYNAMIC) return;
    if (!m_nodeFollows) {
        if (getPosition() != m_lastNodeWorld) setBodyPosition(m_lastNodeWorld);
        m_lastBodyWritten = m_lastNodeWorld;
        return;
    }
    const Vec2 p = getPosition();
    if (p == m_lastBodyWritten) return;
    const Node* parent = m_node->getParent();
    m_node->setPosition(parent ? parent->convertToNodeSpace(p) : p);
    m_lastBodyWritten = p;
    m_lastNodeWorld = worldPositionOf(m_node);
}

}  // namespace blib
