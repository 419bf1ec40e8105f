#pragma once
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace blib {

class Node;

// A listener is either bound to a node (scene-graph priority: the node drawn on top hears first, and it
// is silent while the node is paused or off the running scene) or registered with a fixed priority.
class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard, Custom };

    Type getType() const { return m_type; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    Node* getNode() const { return m_node; }
    int getFixedPriority() const { return m_fixedPriority; }
    bool isRegistered() const { return m_registered; }

protected:
    explicit EventListener(Type t) : m_type(t) {}

private:
    friend class EventDispatcher;
    Type m_type;
    bool m_enabled = true;
    bool m_registered = false;
    Node* m_node = nullptr;
    int m_fixedPriority = 0;
    unsigned long m_order = 0;
};

// Touches one at a time: began claims the touch (return true); moved, ended and cancelled then go to the
// claimer only. A swallowing claimer keeps the touch from every listener below it.
class EventListenerTouchOneByOne final : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool on) { m_swallow = on; }
    bool isSwallowTouches() const { return m_swallow; }

    std::function<bool(Touch*, void*)> onTouchBegan;
    std::function<void(Touch*, void*)> onTouchMoved;
    std::function<void(Touch*, void*)> onTouchEnded;
    std::function<void(Touch*, void*)> onTouchCancelled;

private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool m_swallow = false;
};

// The second argument of both callbacks is the EventKeyboard being dispatched.
class EventListenerKeyboard final : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, void*)> onKeyPressed;
    std::function<void(KeyCode, void*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

class EventListenerCustom final : public EventListener {
public:
    static EventListenerCustom* create(const std::string& name, std::function<void(EventCustom*)> fn);
    const std::string& getEventName() const { return m_name; }
    std::function<void(EventCustom*)> onEvent;

private:
    EventListenerCustom(std::string name, std::function<void(EventCustom*)> fn)
        : EventListener(Type::Custom), onEvent(std::move(fn)), m_name(std::move(name)) {}
    std::string m_name;
};

}  // namespace blib
