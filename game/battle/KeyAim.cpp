/*
 * Turns held left and right keys into an angle; press and update both change it through setAngle,
 * so neither can leave the limits.
 */
#include "game/battle/KeyAim.h"

#include <algorithm>

void KeyAim::setLimits(float minAngle, float maxAngle) {
    m_min = minAngle;
    m_max = maxAngle;
    setAngle(m_angle);
}

void KeyAim::setAngle(float degrees) { m_angle = std::clamp(degrees, m_min, m_max); }

void KeyAim::press(int dir, bool fine) {
    if (dir == 0) return;
    m_dir = dir > 0 ? 1 : -1;
    m_held = 0;
    setAngle(m_angle + m_dir * kStep * (fine ? kFine : 1.0f));
}

void KeyAim::release(int dir) {
    if ((dir > 0 ? 1 : -1) == m_dir) m_dir = 0;
}

bool KeyAim::update(float dt, bool fine) {
    if (m_dir == 0 || dt <= 0) return false;
    // The ramp uses the time held before this tick: after 0.5 s it is 0.5, giving 20 + 70 * 0.5 =
    // 55 degrees a second.
    const float ramp = std::min(m_held / kRampTime, 1.0f);
    const float speed = (kStartSpeed + (kTopSpeed - kStartSpeed) * ramp) * (fine ? kFine : 1.0f);
    m_held += dt;
    const float before = m_angle;
    setAngle(m_angle + m_dir * speed * dt);
    return m_angle != before;
}
