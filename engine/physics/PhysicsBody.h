#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"
#include "engine/physics/PhysicsMaterial.h"

struct cpBody;
struct cpShape;

namespace blib {

class Node;
class PhysicsWorld;

// A rigid body with one or more shapes, placed in world (design) space. A body may belong to a node: while
// the body is in a world the node is placed from it after every step (position only, never rotation) as
// long as the node follows it, and whenever the node is moved by anyone else (an action, a new parent, a
// scrolling parent) the body is carried to the node's new place before the next step. A node that does
// not follow, and every static body's node, always places its body.
//
// Which pairs collide and which are reported:
// - two bodies in the same negative group never collide, two in the same positive group always do;
//   otherwise they collide when each one's category shares a bit with the other's collision mask;
// - a pair is reported to the world's contact listeners when each one's category shares a bit with the
//   other's contact-test mask, whether or not it collides (sensors are bodies that collide with nothing).
//
// Outside a world a body only borrows its node (whoever frees the node first clears it with setNode);
// in a world, enabled or not, it keeps the node alive, so a node whose body is still in the world is
// never freed under the world's feet. Take the body out of the world before its node leaves the scene:
// the world does not watch the scene graph, and a node without a parent is taken to be in world space.
class PhysicsBody final : public Ref {
public:
    static constexpr uint32_t ALL_BITS = 0xFFFFFFFFu;

    // A dynamic circle of `radius` centred at `offset` from the body's position.
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = {}, Vec2 offset = {});
    // A static edge from a to b (relative to the body's position), `thickness` units thick.
    static PhysicsBody* createEdgeSegment(Vec2 a, Vec2 b, const PhysicsMaterial& material = {},
                                          float thickness = 1.0f);
    // A static outline of a `size` rectangle centred at `offset`: four edges `thickness` units thick.
    static PhysicsBody* createEdgeBox(Size size, const PhysicsMaterial& material = {}, float thickness = 1.0f,
                                      Vec2 offset = {});

    void setNode(Node* node);
    Node* getNode() const { return m_node; }
    // The world the body was added to (none once removed), whether or not it is enabled.
    PhysicsWorld* getWorld() const { return m_world; }
    void removeFromWorld();

    // A disabled body stays in its world but takes no part in it: no collisions, no reports, no motion.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // Whether the node is placed from the body. Turning it off lets actions place the node (and with it
    // the body) without the body's velocity fighting them.
    void setNodeFollows(bool on) { m_nodeFollows = on; }
    bool getNodeFollows() const { return m_nodeFollows; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setCategoryBitmask(uint32_t bits);
    uint32_t getCategoryBitmask() const { return m_category; }
    void setContactTestBitmask(uint32_t bits);
    uint32_t getContactTestBitmask() const { return m_contactTest; }
    void setCollisionBitmask(uint32_t bits);
    uint32_t getCollisionBitmask() const { return m_collision; }
    void setGroup(int group);
    int getGroup() const { return m_group; }

    // A static body never moves by itself; a dynamic one has mass from its shapes' density and area.
    void setDynamic(bool dynamic);
    bool isDynamic() const { return m_dynamic; }
    void setGravityEnable(bool on);
    bool isGravityEnabled() const { return m_gravityEnabled; }
    // With rotation off the body never turns, however it is hit.
    void setRotationEnable(bool on);
    bool isRotationEnabled() const { return m_rotationEnabled; }

    // Units per second, world space. Static bodies have none.
    void setVelocity(Vec2 v);
    Vec2 getVelocity() const;
    // World space. A body that belongs to a node is placed by the node (see above); this is for bodies
    // without one and for reading where the body is.
    void setPosition(Vec2 p);
    Vec2 getPosition() const;
    float getMass() const { return m_mass; }

    // Whether the pair collides / is reported under the rules above (masks and groups only).
    static bool collides(const PhysicsBody& a, const PhysicsBody& b);
    static bool reports(const PhysicsBody& a, const PhysicsBody& b);

private:
    friend class PhysicsWorld;
    struct Part;

    explicit PhysicsBody(bool dynamic);
    ~PhysicsBody() override;
    void addPart(const Part& part);
    void finishShapes();
    void applyMassAndMoment();
    void applyFilter();
    void applyType();

    // Space membership follows from (world, enabled); changes wait while a world is stepping.
    void syncSpace();
    void joinSpace(PhysicsWorld* world);
    void leaveSpace();
    void holdNode();
    bool takesPartIn(const PhysicsWorld* world) const { return m_world == world && m_enabled; }
    // The world transforms of the nodes' parents, worked out once per pass over the bodies (a board's
    // bubbles share one parent). Valid only while no node moves: the pass before a step.
    class ParentTransforms {
    public:
        const AffineTransform& of(const Node* parent);
        void forget() { m_known.clear(); }

    private:
        std::vector<std::pair<const Node*, AffineTransform>> m_known;
    };
    void pullFromNode(ParentTransforms& parents);
    void pushToNode();
    // Whether pushToNode() has anything to do: a dynamic body with a node that is not where it was last
    // written (following), or not where its node pins it (not following).
    bool hasMovedSincePush() const;
    void setBodyPosition(Vec2 p);
    // Outside a step: brings the shapes of a static body that was moved to where it is now.
    void reindexIfStale();

    cpBody* m_body = nullptr;
    std::vector<cpShape*> m_shapes;
    std::vector<Part> m_parts;
    float m_mass = 0;

    Node* m_node = nullptr;
    Node* m_heldNode = nullptr;        // retained while the body is in a world
    PhysicsWorld* m_world = nullptr;   // the world it was added to
    PhysicsWorld* m_spaceWorld = nullptr;  // the world whose space holds its Chipmunk objects right now
    PhysicsWorld* m_pendingIn = nullptr;   // the world that will sync it after its step
    uint64_t m_serial;                 // creation order; keys the world's pair table
    // The node's world position when last seen and the body position last written to the node, so that
    // moves by others are told apart from the body's own.
    Vec2 m_lastNodeWorld;
    Vec2 m_lastBodyWritten;
    bool m_seenNode = false;

    bool m_enabled = true;
    bool m_nodeFollows = true;
    bool m_dynamic;
    bool m_typeDirty = false;
    bool m_reindexDirty = false;
    bool m_gravityEnabled = true;
    bool m_rotationEnabled = true;

    int m_tag = 0;
    int m_group = 0;
    uint32_t m_category = ALL_BITS;
    uint32_t m_contactTest = 0;
    uint32_t m_collision = ALL_BITS;
};

}  // namespace blib
