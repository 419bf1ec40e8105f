#pragma once
#include <string>

// The player's accessibility settings, kept in the save data (UserData's ReducedMotion and HighContrast)
// and asked for by every screen as it builds or moves something:
// - reduced motion: no shakes, no flashing, and flights (bubbles, coins, pictures sent across the screen)
//   that take a fraction of their time;
// - high contrast: bubbles drawn with strong outlines and symbols, text panels darker.
// Without player data (tools, some tests) both are off.
class Accessibility final {
public:
    static bool reducedMotion();
    static bool highContrast();
    static void setReducedMotion(bool on);
    static void setHighContrast(bool on);

    // A flight's time in seconds under the current setting.
    static float flightTime(float seconds);
    // Speeds (units per second) of flights rise to match.
    static float flightSpeed(float unitsPerSecond);
    // The sprite frame of a colour bubble's picture ("p.1" to "p.5") under the current setting; other
    // frames are returned as they are.
    static std::string bubbleFrame(const std::string& frame);

    static constexpr float kFlightFactor = 0.4f;
};
