#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace blib {

struct PhysicsWorld::Listener {
    int id;
    ContactListener fn;
    bool removed = false;
};

namespace {

Vec2 fromCp(cpVect v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Debian's Chipmunk is a debug build that greets its first space with two lines on stdout, where our
// tools write their JSON. The greeting goes to /dev/null instead.
cpSpace* newSpaceQuietly() {
    std::fflush(stdout);
    const int saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool redirected = saved >= 0 && devnull >= 0 && ::dup2(devnull, STDOUT_FILENO) >= 0;
    cpSpace* space = cpSpaceNew();
    std::fflush(stdout);
    if (redirected) ::dup2(saved, STDOUT_FILENO);
    if (devnull >= 0) ::close(devnull);
    if (saved >= 0) ::close(saved);
    return space;
}

PhysicsBody* bodyOf(const cpShape* shape) { return static_cast<PhysicsBody*>(cpShapeGetUserData(shape)); }

}  // namespace

// Every shape keeps Chipmunk's collision type 0, so the default handler sees every pair: a specific or
// wildcard handler would replace its begin for the pairs it covers.
struct PhysicsWorld::Callbacks {
    static cpBool begin(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
        CP_ARBITER_GET_SHAPES(arb, a, b);
        return static_cast<PhysicsWorld*>(data)->beginContact(bodyOf(a), bodyOf(b), arb) ? cpTrue : cpFalse;
    }
    static void separate(cpArbiter* arb, cpSpace* /*space*/, cpDataPointer data) {
        CP_ARBITER_GET_SHAPES(arb, a, b);
        static_cast<PhysicsWorld*>(data)->endContact(bodyOf(a), bodyOf(b));
    }
};

PhysicsWorld::PhysicsWorld() : m_space(newSpaceQuietly()) {
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(m_space);
    handler->beginFunc = Callbacks::begin;
    handler->separateFunc = Callbacks::separate;
    handler->userData = this;
}

PhysicsWorld::~PhysicsWorld() {
    assert(!m_stepping && "A physics world must not be destroyed from inside its own step");
    m_stepping = false;
    removeAllBodies();
    runDeferred();
    m_listeners.clear();
    // Chipmunk frees neither bodies nor shapes with the space; all of ours have left it by now.
    cpSpaceFree(m_space);
}

void PhysicsWorld::setGravity(Vec2 g) { cpSpaceSetGravity(m_space, cpv(g.x, g.y)); }

Vec2 PhysicsWorld::getGravity() const { return fromCp(cpSpaceGetGravity(m_space)); }

void PhysicsWorld::step(float dt) {
    if (m_stepping || !(dt > 0)) return;
    // Placing bodies from their nodes moves no node and changes no membership: the list stays as it is.
    m_parents.forget();
    for (PhysicsBody* b : m_bodies)
        if (b->m_spaceWorld == this && b->takesPartIn(this)) b->pullFromNode(m_parents);
    m_parents.forget();
    // Without a dynamic body Chipmunk has nothing to move or collide (static pairs never collide, and
    // every touching pair involves a dynamic body, so none is left over): the step would change nothing.
    if (m_dynamicInSpace == 0) return;
    if (m_staleStatics) {
        m_staleStatics = false;
        for (PhysicsBody* b : m_bodies)
            if (b->m_spaceWorld == this) b->reindexIfStale();
    }
    m_stepping = true;
    cpSpaceStep(m_space, dt);
    m_stepping = false;
    runDeferred();
    // Moving a node runs its code, which may add or remove bodies: walk a retained copy of the bodies
    // that moved (most of a board's never do), in the world's order.
    m_scratch.clear();
    for (PhysicsBody* b : m_bodies)
        if (b->m_spaceWorld == this && b->takesPartIn(this) && b->hasMovedSincePush()) m_scratch.emplace_back(b);
    for (const auto& b : m_scratch)
        if (b->m_spaceWorld == this && b->takesPartIn(this)) b->pushToNode();
    m_scratch.clear();
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->m_world == this) return;
    body->retain();
    if (body->m_world) body->m_world->removeBody(body);
    m_bodies.push_back(body);
    body->m_world = this;
    body->syncSpace();
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->m_world != this) return;
    m_bodies.erase(std::find(m_bodies.begin(), m_bodies.end(), body));
    body->m_world = nullptr;
    // Leaves the space now, or after the step with the deferred list holding it.
    body->syncSpace();
    body->release();
}

void PhysicsWorld::removeAllBodies() {
    const std::vector<RefPtr<PhysicsBody>> all(m_bodies.begin(), m_bodies.end());
    for (const auto& b : all) removeBody(b.get());
}

PhysicsBody* PhysicsWorld::getBodyOf(const Node* node) const {
    if (!node) return nullptr;
    auto it = std::find_if(m_bodies.begin(), m_bodies.end(), [node](const PhysicsBody* b) { return b->getNode() == node; });
    return it == m_bodies.end() ? nullptr : *it;
}

int PhysicsWorld::addContactListener(ContactListener listener) {
    const int id = m_nextListenerId++;
    m_listeners.push_back(std::make_shared<Listener>(Listener{id, std::move(listener)}));
    return id;
}

void PhysicsWorld::removeContactListener(int id) {
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const auto& l) { return l->id == id; });
    if (it == m_listeners.end()) return;
    (*it)->removed = true;
    m_listeners.erase(it);
}

PhysicsWorld::PairKey PhysicsWorld::keyOf(const PhysicsBody* a, const PhysicsBody* b) {
    return std::minmax(a->m_serial, b->m_serial);
}

// Chipmunk calls this per pair of shapes; the rules and the listeners' answer hold per pair of bodies, so
// an edge box touched on two of its sides at once reports once and gives one answer for both.
bool PhysicsWorld::beginContact(PhysicsBody* a, PhysicsBody* b, cpArbiter* arb) {
    const PairKey key = keyOf(a, b);
    if (auto it = m_pairs.find(key); it != m_pairs.end()) {
        ++it->second.touching;
        return it->second.collide;
    }
    bool collide = false;
    // A body that was removed or disabled earlier in this step is gone as far as anyone is concerned.
    if (a->takesPartIn(this) && b->takesPartIn(this)) {
        collide = PhysicsBody::collides(*a, *b);
        if (PhysicsBody::reports(*a, *b)) {
            const cpContactPointSet set = cpArbiterGetContactPointSet(arb);
            PhysicsContact contact(a, b, fromCp(set.normal), set.count > 0 ? fromCp(set.points[0].pointA) : Vec2{});
            collide = askListeners(contact) && collide;
        }
    }
    m_pairs.emplace(key, PairState{1, collide});
    return collide;
}

void PhysicsWorld::endContact(PhysicsBody* a, PhysicsBody* b) {
    auto it = m_pairs.find(keyOf(a, b));
    if (it != m_pairs.end() && --it->second.touching == 0) m_pairs.erase(it);
}

bool PhysicsWorld::askListeners(PhysicsContact& contact) {
    if (m_listeners.empty()) return true;
    // A listener may add or remove listeners; those removed during the report are not called.
    const auto listeners = m_listeners;
    bool allowed = true;
    for (const auto& l : listeners)
        if (!l->removed) allowed = l->fn(contact) && allowed;
    return allowed;
}

void PhysicsWorld::forgetPairs(const PhysicsBody* body) {
    std::erase_if(m_pairs, [s = body->m_serial](const auto& e) { return e.first.first == s || e.first.second == s; });
}

void PhysicsWorld::deferSync(PhysicsBody* body) {
    if (body->m_pendingIn) return;
    body->m_pendingIn = this;
    body->retain();
    m_deferred.push_back(body);
}

void PhysicsWorld::runDeferred() {
    while (!m_deferred.empty()) {
        std::vector<PhysicsBody*> list;
        list.swap(m_deferred);
        for (PhysicsBody* b : list) {
            b->m_pendingIn = nullptr;
            b->syncSpace();
            b->release();
        }
    }
}

}  // namespace blib
