#pragma once
#include "engine/core/Event.h"
#include "engine/core/Types.h"
#include "game/battle/KeyAim.h"

class Battle;

// The level played from the keyboard (and a controller, whose buttons arrive as keys): the arrow keys turn
// the launcher through the level's own aim, as a finger held at that angle would, fire releases it, and
// swap, pause and the items press what the mouse would click. While the keys are in use the aim line
// stays up between shots at the last angle.
class BattleKeys final {
public:
    // True when the key meant something in a level (the level need not have acted on it).
    bool onKey(Battle* battle, blib::KeyCode key, bool pressed, bool fine);
    // Every frame while the level has the keys.
    void update(Battle* battle, float dt, bool fine);
    // The mouse took over: the keys' aim stops drawing itself; held directions are let go.
    void pointerUsed();
    void releaseAll() { m_aim.releaseAll(); }
    float angle() const { return m_aim.angle(); }
    // The keys aimed last (not the mouse): the level is followed every frame.
    bool isActive() const { return m_active; }

    // The steepest angles either side at which the level still accepts an aim (degrees from straight up).
    static float leftLimit();
    static float rightLimit();
    // The point a finger at `degrees` would hold, in the level's layer.
    static blib::Vec2 aimPoint(float degrees);

private:
    static bool ready(const Battle* battle);
    void showAim(Battle* battle);
    void fire(Battle* battle);
    KeyAim m_aim;
    bool m_active = false;  // the keys aimed last, not the mouse
    const Battle* m_battle = nullptr;  // the level the angle belongs to; another level starts straight up
};
