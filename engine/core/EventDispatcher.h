#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

namespace blib {

class Node;

// Delivers touches, keys and custom events. Listeners may be added or removed from inside a dispatch: a
// removed listener hears nothing more, an added one hears from the next event on.
//
// Order for touches and keys: fixed priorities below 0 (lowest first), then node-bound listeners from the
// topmost drawn node down (the notification node above the running scene), then fixed priorities above 0.
class EventDispatcher final {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (that is the scene-graph band).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    // Shorthand for a fixed-priority custom listener (priority 1); returns the listener.
    EventListenerCustom* addCustomEventListener(const std::string& name, std::function<void(EventCustom*)> fn);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeCustomEventListeners(const std::string& name);
    void removeAllEventListeners();

    // While off, touches and keys are dropped (custom events still go through). A touch already claimed
    // is cancelled when dispatching is switched off.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // Touch phases, from the platform or a script. Locations in design units.
    void dispatchTouchBegan(int id, Vec2 location);
    void dispatchTouchMoved(int id, Vec2 location);
    void dispatchTouchEnded(int id, Vec2 location);
    void dispatchTouchCancelled(int id);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchCustomEvent(const std::string& name, void* data = nullptr);
    // Touches and keys dispatched so far (heard or not): the frame loop's sign that the player is there.
    uint64_t getInputCount() const { return m_inputCount; }

    // The roots whose trees give scene-graph order, bottom first (the running scene, the notification node).
    void setSceneGraphRoots(std::function<std::vector<Node*>()> roots) { m_roots = std::move(roots); }
    size_t listenerCount() const;
    // Whether a touch listener bound to `node` that can hear now swallows the touches it claims.
    bool hasSwallowingTouchListener(const Node* node) const;

private:
    std::vector<EventListener*> m_listeners;  // retained
    std::map<int, Touch*> m_touches;
    // Touch id → the listeners that claimed it, in the order they heard it (retained).
    std::map<int, std::vector<EventListenerTouchOneByOne*>> m_claims;
    std::function<std::vector<Node*>()> m_roots;
    unsigned long m_order = 0;
    int m_dispatching = 0;
    bool m_enabled = true;
    uint64_t m_inputCount = 0;

    void add(EventListener* l);
    std::vector<EventListener*> ordered(EventListener::Type type) const;
    static bool canHear(const EventListener* l);
    void purge();
    void endTouch(int id, Vec2 location, bool cancelled);
};

}  // namespace blib
