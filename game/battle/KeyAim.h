#pragma once

// The launcher's angle under held keys: a press turns it one step at once; held, it turns on at a speed
// that grows from kStartSpeed to kTopSpeed over kRampTime, so that a short hold aims precisely and a long
// one sweeps across. With the fine modifier held every step and speed is a quarter. Angles are degrees
// from straight up, positive to the right, kept inside [minAngle, maxAngle].
class KeyAim final {
public:
    static constexpr float kStep = 1.0f;         // degrees per press
    static constexpr float kStartSpeed = 20.0f;  // degrees per second, once held
    static constexpr float kTopSpeed = 90.0f;
    static constexpr float kRampTime = 1.0f;     // seconds from the start speed to the top speed
    static constexpr float kFine = 0.25f;        // the fine modifier's share of steps and speeds

    void setLimits(float minAngle, float maxAngle);
    // dir -1 left, +1 right. Pressing one direction lets go of the other.
    void press(int dir, bool fine);
    void release(int dir);
    void releaseAll() { m_dir = 0; }
    // Turns on while a direction is held; true when the angle changed.
    bool update(float dt, bool fine);
    float angle() const { return m_angle; }
    void setAngle(float degrees);
    bool isTurning() const { return m_dir != 0; }

private:
    float m_angle = 0;
    float m_min = -80, m_max = 80;
    int m_dir = 0;
    float m_held = 0;  // seconds the current direction has been held
};
