#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsContact.h"

struct cpSpace;
struct cpArbiter;

namespace blib {

// A world of bodies that moves only when stepped (the level steps it by fixed sub-steps of its own).
// It keeps every body added to it alive until the body is removed or the world goes away.
//
// Inside a step the listeners hear of every pair that starts to touch and is to be reported; a listener
// answering false makes the world ignore that pair until the two separate (it cannot make a pair collide
// that would not). Listeners may change or remove any body, add bodies, or enable and disable them: what
// changes the world's membership waits for the end of the step, and a body on its way out is heard of no
// more in that step. Everything here runs on the main thread.
class PhysicsWorld final {
public:
    // Answers whether the pair may collide.
    using ContactListener = std::function<bool(PhysicsContact&)>;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Units per second squared; (0, 0) until set.
    void setGravity(Vec2 g);
    Vec2 getGravity() const;

    // Advances the world by dt seconds. Nodes that moved are carried into their bodies first; following
    // nodes are placed from their bodies after. Ignored for dt <= 0 and from inside a contact report.
    void step(float dt);
    // Inside step(): the world's membership cannot change now and waits for the end of the step.
    bool isLocked() const { return m_stepping; }

    // Adding a body that is in another world moves it here.
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    void removeAllBodies();
    // In the order they were added.
    const std::vector<PhysicsBody*>& getBodies() const { return m_bodies; }
    // The first body of `node` in this world, or none.
    PhysicsBody* getBodyOf(const Node* node) const;

    // Listeners are called in the order they were added; a pair collides only when every listener
    // answered true. The id removes it again.
    int addContactListener(ContactListener listener);
    void removeContactListener(int id);

private:
    friend class PhysicsBody;
    struct Listener;
    struct PairState {
        unsigned touching;  // shape pairs of these two bodies touching now
        bool collide;       // the answer given when the first of them began
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    struct Callbacks;  // Chipmunk's handler functions, in the source file
    bool beginContact(PhysicsBody* a, PhysicsBody* b, cpArbiter* arb);
    void endContact(PhysicsBody* a, PhysicsBody* b);
    bool askListeners(PhysicsContact& contact);
    void deferSync(PhysicsBody* body);
    void runDeferred();
    void forgetPairs(const PhysicsBody* body);
    static PairKey keyOf(const PhysicsBody* a, const PhysicsBody* b);

    cpSpace* m_space = nullptr;
    bool m_stepping = false;
    int m_dynamicInSpace = 0;  // dynamic bodies among those whose Chipmunk objects are in the space
    bool m_staleStatics = false;  // some static body moved since its shapes were last indexed
    std::vector<PhysicsBody*> m_bodies;    // retained
    std::vector<PhysicsBody*> m_deferred;  // retained until synced after the step
    std::vector<RefPtr<PhysicsBody>> m_scratch;
    PhysicsBody::ParentTransforms m_parents;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    int m_nextListenerId = 1;
    // Looked up by body serial numbers, never walked, so pointer values cannot change any outcome.
    std::map<PairKey, PairState> m_pairs;
};

}  // namespace blib
