/*
 * Routes touches, keys and custom events to the listeners kept in m_listeners. Handlers may change
 * that list in mid-dispatch, so m_dispatching counts the dispatches under way, removal only clears
 * m_registered, and purge() drops the cleared entries once the count is back to 0. A touch lives
 * in m_touches from its began to its end or cancel; in between, m_claims holds the listeners that
 * took it, each with a retain of its own. ordered() builds the hearing order for touches and keys
 * afresh on each dispatch.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/core/Node.h"

namespace blib {

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    for (auto& [id, t] : m_touches) delete t;
    purge();
}

void EventDispatcher::add(EventListener* l) {
    assert(l && !l->m_registered && "a listener can be added only once");
    if (!l || l->m_registered) return;
    l->retain();
    l->m_registered = true;
    l->m_order = ++m_order;
    m_listeners.push_back(l);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    assert(node && "scene-graph listeners need a node");
    listener->m_node = node;
    listener->m_fixedPriority = 0;
    add(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    assert(priority != 0 && "fixed priority 0 is reserved for scene-graph listeners");
    listener->m_node = nullptr;
    // With asserts compiled out, 0 becomes 1, so a listener without a node still falls in the band
    // above the scene graph.
    listener->m_fixedPriority = priority == 0 ? 1 : priority;
    add(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& name,
                                                            std::function<void(EventCustom*)> fn) {
    // create() returns an autoreleased object that the dispatcher's retain keeps alive, so a
    // caller that holds the pointer beyond removal needs a retain of its own.
    auto* l = EventListenerCustom::create(name, std::move(fn));
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

// Outside a dispatch purge() releases the listener at once, so the pointer may be dead on return
// unless the caller holds a reference.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->m_registered) return;
    listener->m_registered = false;
    purge();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    bool any = false;
    for (EventListener* l : m_listeners)
        if (l->m_registered && l->m_node == node) {
            l->m_registered = false;
            any = true;
        }
    if (any) purge();
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    for (EventListener* l : m_listeners)
        if (l->m_type == EventListener::Type::Custom && static_cast<EventListenerCustom*>(l)->getEventName() == name)
            l->m_registered = false;
    purge();
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : m_listeners) l->m_registered = false;
    purge();
}

size_t EventDispatcher::listenerCount() const {
    return static_cast<size_t>(std::count_if(m_listeners.begin(), m_listeners.end(),
                                             [](const EventListener* l) { return l->m_registered; }));
}

bool EventDispatcher::hasSwallowingTouchListener(const Node* node) const {
    return std::any_of(m_listeners.begin(), m_listeners.end(), [node](const EventListener* l) {
        return l->m_node == node && l->m_type == EventListener::Type::TouchOneByOne && canHear(l) &&
               static_cast<const EventListenerTouchOneByOne*>(l)->isSwallowTouches();
    });
}

void EventDispatcher::purge() {
    // Listeners are freed only when no dispatch is walking them.
    if (m_dispatching) return;
    // The claims are cleared while gone still stands for the references of m_listeners: a release
    // there is not the last one, so a listener that claimed two touches can still be read at the
    // second. The final loop may free listeners, after both containers have let go of them.
    std::vector<EventListener*> gone;
    for (EventListener* l : m_listeners)
        if (!l->m_registered) gone.push_back(l);
    std::erase_if(m_listeners, [](const EventListener* l) { return !l->m_registered; });
    for (auto& [id, claimers] : m_claims)
        std::erase_if(claimers, [&](EventListenerTouchOneByOne* c) {
            if (c->m_registered) return false;
            c->release();
            return true;
        });
    for (EventListener* l : gone) l->release();
}

bool EventDispatcher::canHear(const EventListener* l) {
    // m_registered must be tested before m_node is followed: a destroyed node unregisters its
    // listeners, yet a running dispatch may still have them in its list with the old pointer.
    if (!l->m_registered || !l->m_enabled) return false;
    return !l->m_node || !l->m_node->isPausedForEvents();
}

// Sorts the listeners into three bands and joins them. Fixed priorities 5, -1 and 2 plus one
// node-bound listener give -1, the node's, 2, 5. A bound listener is left out when its node is not
// reached from m_roots or no roots are set.
std::vector<EventListener*> EventDispatcher::ordered(EventListener::Type type) const {
    std::vector<EventListener*> negative, graph, positive;
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode;
    for (EventListener* l : m_listeners) {
        if (l->m_type != type || !l->m_registered) continue;
        if (l->m_node)
            byNode[l->m_node].push_back(l);
        else
            (l->m_fixedPriority < 0 ? negative : positive).push_back(l);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->m_fixedPriority != b->m_fixedPriority ? a->m_fixedPriority < b->m_fixedPriority
                                                        : a->m_order < b->m_order;
    };
    std::stable_sort(negative.begin(), negative.end(), byPriority);
    std::stable_sort(positive.begin(), positive.end(), byPriority);
    if (!byNode.empty() && m_roots) {
        // Drawing order, then reversed: the node drawn last is on top and hears first. Several listeners
        // on one node hear in the order they were added.
        std::vector<Node*> drawn;
        // Invisible nodes are walked too, so hiding a node does not by itself silence its
        // listeners.
        for (Node* root : m_roots())
            if (root) root->walkInDrawOrder([&](Node* n) { drawn.push_back(n); }, true);
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            auto found = byNode.find(*it);
            if (found != byNode.end()) graph.insert(graph.end(), found->second.begin(), found->second.end());
        }
    }
    std::vector<EventListener*> all;
    all.reserve(negative.size() + graph.size() + positive.size());
    all.insert(all.end(), negative.begin(), negative.end());
    all.insert(all.end(), graph.begin(), graph.end());
    all.insert(all.end(), positive.begin(), positive.end());
    return all;
}

void EventDispatcher::setEnabled(bool on) {
    if (m_enabled == on) return;
    if (!on) {
        // endTouch() erases from m_touches, so the ids are copied before any touch is cancelled.
        std::vector<int> ids;
        for (auto& [id, t] : m_touches) ids.push_back(id);
        for (int id : ids) dispatchTouchCancelled(id);
    }
    m_enabled = on;
}

void EventDispatcher::dispatchTouchBegan(int id, Vec2 location) {
    ++m_inputCount;
    if (!m_enabled) return;
    // A second began for an id still down cancels the old touch first, so that its claimers get an
    // end and its Touch is freed.
    if (m_touches.count(id)) dispatchTouchCancelled(id);
    Touch* touch = new Touch(id, location);
    m_touches[id] = touch;
    ++m_dispatching;
    for (EventListener* l : ordered(EventListener::Type::TouchOneByOne)) {
        if (!canHear(l)) continue;
        auto* t = static_cast<EventListenerTouchOneByOne*>(l);
        if (!t->onTouchBegan) continue;
        // Taken before the handler runs so that it can pass to m_claims. A listener that removes
        // itself in its own onTouchBegan makes no claim even if it returns true, and the touch
        // goes on to the next one.
        t->retain();
        const bool claimed = t->onTouchBegan(touch, nullptr);
        if (claimed && t->m_registered) {
            m_claims[id].push_back(t);  // keeps the retain
            if (t->isSwallowTouches()) break;
        } else {
            t->release();
        }
    }
    --m_dispatching;
    purge();
}

void EventDispatcher::dispatchTouchMoved(int id, Vec2 location) {
    ++m_inputCount;
    if (!m_enabled) return;
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    it->second->moveTo(location);
    ++m_dispatching;
    // A claimer that is disabled or whose node is paused misses the moves but keeps its claim.
    auto claimers = m_claims[id];
    for (EventListenerTouchOneByOne* t : claimers)
        if (canHear(t) && t->onTouchMoved) t->onTouchMoved(it->second, nullptr);
    --m_dispatching;
    purge();
}

void EventDispatcher::dispatchTouchEnded(int id, Vec2 location) {
    ++m_inputCount;
    if (!m_enabled) return;
    endTouch(id, location, false);
}

// Not counted as input and not held back by m_enabled. The touch ends at its last known location.
void EventDispatcher::dispatchTouchCancelled(int id) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    endTouch(id, it->second->getLocation(), true);
}

void EventDispatcher::endTouch(int id, Vec2 location, bool cancelled) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    Touch* touch = it->second;
    // The touch and its claims leave the maps before any handler runs, so a handler that ends or
    // cancels the same id again finds nothing. The claims' retains pass to the local list and are
    // released one by one below.
    m_touches.erase(it);
    touch->moveTo(location);
    std::vector<EventListenerTouchOneByOne*> claimers;
    if (auto c = m_claims.find(id); c != m_claims.end()) {
        claimers.swap(c->second);
        m_claims.erase(c);
    }
    ++m_dispatching;
    for (EventListenerTouchOneByOne* t : claimers) {
        // A claimer hears the end even if its node was paused meanwhile, so that it can let go.
        if (t->m_registered) {
            auto& fn = cancelled ? t->onTouchCancelled : t->onTouchEnded;
            if (fn) fn(touch, nullptr);
        }
        t->release();
    }
    --m_dispatching;
    delete touch;
    purge();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    ++m_inputCount;
    if (!m_enabled) return;
    EventKeyboard event(key, pressed);
    ++m_dispatching;
    for (EventListener* l : ordered(EventListener::Type::Keyboard)) {
        if (!canHear(l)) continue;
        auto* k = static_cast<EventListenerKeyboard*>(l);
        auto& fn = pressed ? k->onKeyPressed : k->onKeyReleased;
        if (fn) fn(key, &event);
        if (event.isStopped()) break;
    }
    --m_dispatching;
    purge();
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* data) {
    // Neither m_enabled nor the fixed priority has a say here, and m_inputCount stays as it is.
    EventCustom event(name, data);
    ++m_dispatching;
    // Custom events go to every listener of the name in the order the listeners were added.
    std::vector<EventListener*> snapshot;
    for (EventListener* l : m_listeners)
        if (l->m_type == EventListener::Type::Custom && l->m_registered &&
            static_cast<EventListenerCustom*>(l)->getEventName() == name)
            snapshot.push_back(l);
    for (EventListener* l : snapshot) {
        // Checked for each listener just before its call, as an earlier handler may have removed
        // or disabled it since the snapshot.
        if (!canHear(l)) continue;
        auto* c = static_cast<EventListenerCustom*>(l);
        if (c->onEvent) c->onEvent(&event);
        if (event.isStopped()) break;
    }
    --m_dispatching;
    purge();
}

}  // namespace blib
