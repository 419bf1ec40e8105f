#pragma once
#include <string>

#include "engine/core/Types.h"

namespace blib {

class Node;

// One finger (the mouse on desktop). Locations are in design units, origin bottom-left.
class Touch final {
public:
    Touch(int id, Vec2 location) : m_id(id), m_location(location), m_start(location), m_previous(location) {}
    int getId() const { return m_id; }
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previous; }
    Vec2 getStartLocation() const { return m_start; }
    Vec2 getDelta() const { return m_location - m_previous; }
    void moveTo(Vec2 location) {
        m_previous = m_location;
        m_location = location;
    }

private:
    int m_id;
    Vec2 m_location, m_start, m_previous;
};

enum class KeyCode {
    NONE,
    BACK,    // the phone's back key; Escape on desktop
    MENU,
    ESCAPE,
    SPACE,
    ENTER,
    BACKSPACE,
    LEFT,
    RIGHT,
    UP,
    DOWN,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    TAB,
    SHIFT,  // either shift key: held, it is a modifier for the keys pressed with it
    PAGE_UP,
    PAGE_DOWN,
    F11,
    NUM_0, NUM_1, NUM_2, NUM_3, NUM_4, NUM_5, NUM_6, NUM_7, NUM_8, NUM_9,
};

// What a keyboard listener's second argument points at. A listener that has handled the key stops it, and
// the listeners after it do not hear it.
class EventKeyboard final {
public:
    EventKeyboard(KeyCode key, bool pressed) : m_key(key), m_pressed(pressed) {}
    KeyCode getKeyCode() const { return m_key; }
    bool isPressed() const { return m_pressed; }
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

private:
    KeyCode m_key;
    bool m_pressed;
    bool m_stopped = false;
};

// The mouse wheel turned over `location` (design units): `lines` > 0 away from the player (scroll up).
// Sent as the custom event EVENT with a pointer to this.
struct MouseWheel {
    static constexpr const char* EVENT = "blib_mouse_wheel";
    Vec2 location;
    float lines = 0;
};

// A named event with a pointer-sized value, dispatched synchronously to every listener of the name.
class EventCustom final {
public:
    EventCustom(std::string name, void* data) : m_name(std::move(name)), m_data(data) {}
    const std::string& getEventName() const { return m_name; }
    void* getUserData() const { return m_data; }
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

private:
    std::string m_name;
    void* m_data;
    bool m_stopped = false;
};

}  // namespace blib
