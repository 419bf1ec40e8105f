#pragma once
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"

namespace blib {
class EventListenerCustom;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class LayerColor;
class Node;
class Widget;
}  // namespace blib
class BattleKeys;
struct cJSON;

// The keyboard (and a controller, heard as keys) on every screen. It hears keys before the screens do and
// decides by the bindings table (Controls):
// - in a level with nothing over it, the level's keys go to BattleKeys;
// - elsewhere the keys move a focus over the buttons that a touch could reach now (those drawn above the
//   topmost layer that swallows every touch), Enter or Space presses the focused button (the page's main
//   button until the focus has moved), and Escape presses the top dialog's close button;
// - PageUp, PageDown and the wheel scroll the home map.
// A press is a touch at the button's centre, so the button does exactly what a click does. A key it acts
// on is stopped, press and release, so that the screens below do not hear it; a key it has no use for
// goes on (Escape on the start page reaches the start page's quit question). The focus is shown as a ring
// from the first key press until the mouse is used again.
class KeyRouter final {
public:
    static void install();
    static void uninstall();
    static KeyRouter* get();

    // The dump's "keys": {"focus": [x, y] centre of the focused button in design units or null,
    // "focus_visible", "aim_angle" (degrees from straight up), "controls_open" (the controls panel)}.
    cJSON* dumpJson() const;
    blib::Widget* focus() const;
    bool isFocusVisible() const { return m_visible; }

    // Where keys may reach now: the buttons in order, and whether a layer that swallows touches covers
    // what lies below them (`blocker`, null when none does).
    struct Scope {
        blib::Node* blocker = nullptr;
        std::vector<blib::Widget*> widgets;
    };
    static Scope scope();
    // The nearest of `candidates` from `from` in direction `dir` ((±1, 0) or (0, ±1)); null when none lies
    // that way. Exposed for tests.
    static int nearestInDirection(blib::Vec2 from, blib::Vec2 dir, const std::vector<blib::Vec2>& candidates);

    ~KeyRouter();

private:
    KeyRouter();
    void onKey(blib::KeyCode key, bool pressed, blib::EventKeyboard* event);
    bool onPress(blib::KeyCode key);
    void onWheel(const blib::MouseWheel& wheel);
    void pointerUsed();
    void update(float dt);
    bool levelHasKeys(const Scope& s) const;
    blib::Widget* defaultWidget(const Scope& s) const;
    blib::Widget* backWidget(const Scope& s) const;
    void moveFocus(const Scope& s, blib::KeyCode key);
    void setFocus(blib::Widget* w);
    void press(blib::Widget* w);
    void tap(blib::Vec2 at);
    bool scrollMap(float units);
    void drawRing();

    blib::EventListenerKeyboard* m_keys = nullptr;       // retained while installed
    blib::EventListenerTouchOneByOne* m_pointer = nullptr;
    blib::EventListenerCustom* m_wheel = nullptr;
    blib::RefPtr<blib::Widget> m_focus;
    blib::RefPtr<blib::Node> m_ring;
    std::unique_ptr<BattleKeys> m_battle;
    std::set<blib::KeyCode> m_consumed;  // pressed keys acted on: their release is stopped too
    bool m_visible = false;
    bool m_shift = false;
    bool m_tapping = false;  // our own touches do not count as the mouse
    double m_time = 0;
};
