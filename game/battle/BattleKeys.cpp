/*
 * Plays a level from keys by making the touch calls a finger would make. onKey records held
 * directions in m_aim and passes on fire, swap and pause; update, called each frame, turns the
 * angle and redraws the aim line. Aiming, firing and swapping wait until the level is aiming and
 * not busy. The angle belongs to one level, and a key for another level starts it afresh.
 */
#include "game/battle/BattleKeys.h"

#include <cmath>

#include "game/app/Controls.h"
#include "game/battle/Battle.h"

using blib::KeyCode;
using blib::Vec2;
using Action = Controls::Action;

namespace {
constexpr float kPi = 3.14159265358979f;
// Kept inside the level's own limit so that rounding never turns an aim at the limit invalid.
constexpr float kLimitMargin = 0.5f;
constexpr float kFingerDistance = 400;

float degrees(float radians) { return radians * 180.0f / kPi; }
}  // namespace

float BattleKeys::leftLimit() {
    // The angle from the launcher to the lowest point where a shot may still meet the left wall.
    // Left is negative, so adding the margin moves it inwards.
    return -degrees(std::atan2(Battle::S.x - Battle::kWallMargin, Battle::kLowestWallHit - Battle::S.y)) + kLimitMargin;
}

float BattleKeys::rightLimit() {
    return degrees(std::atan2(Battle::W - Battle::kWallMargin - Battle::S.x, Battle::kLowestWallHit - Battle::S.y)) -
           kLimitMargin;
}

Vec2 BattleKeys::aimPoint(float deg) {
    const float r = deg * kPi / 180.0f;
    return Battle::S + Vec2(std::sin(r), std::cos(r)) * kFingerDistance;
}

bool BattleKeys::ready(const Battle* b) { return b->state == AIMING && b->busy == 0; }

void BattleKeys::showAim(Battle* b) {
    if (!ready(b)) return;
    const Vec2 p = aimPoint(m_aim.angle());
    // A touchState of 0 means a touch is already under way and is moved; otherwise one must begin
    // first.
    if (b->touchState == 0)
        b->onTouchMoved(p);
    else
        b->onTouchBegan(p);
}

void BattleKeys::fire(Battle* b) {
    if (!ready(b)) return;
    b->dismissFingerHint();
    // With no touch under way one is begun at the same angle, and if the level refuses it no shot
    // is fired.
    if (b->touchState != 0 && !b->onTouchBegan(aimPoint(m_aim.angle()))) return;
    b->onTouchEnded(aimPoint(m_aim.angle()));
}

bool BattleKeys::onKey(Battle* b, KeyCode key, bool pressed, bool fine) {
    if (b != m_battle) {
        m_battle = b;
        m_aim = KeyAim();
        m_aim.setLimits(leftLimit(), rightLimit());
        m_active = false;
    }
    const int dir = Controls::is(Action::AIM_LEFT, key) ? -1 : Controls::is(Action::AIM_RIGHT, key) ? 1 : 0;
    if (dir != 0) {
        m_active = true;
        if (pressed) {
            m_aim.press(dir, fine);
            showAim(b);
        } else {
            m_aim.release(dir);
        }
        return true;
    }
    if (Controls::is(Action::FINE, key)) return true;
    const bool level = Controls::is(Action::FIRE, key) || Controls::is(Action::SWAP, key) ||
                       Controls::is(Action::PAUSE, key);
    if (!level) return false;
    if (!pressed) return true;
    m_active = true;
    if (Controls::is(Action::FIRE, key)) {
        fire(b);
    } else if (Controls::is(Action::SWAP, key)) {
        if (ready(b)) {
            b->onClickSwitch(nullptr);
            // The dots take the colour of the bubble now loaded.
            if (b->touchState == 0) b->onTouchMoved(aimPoint(m_aim.angle()));
        }
    } else {
        // Held directions are dropped so that the aim does not go on turning after the pause.
        m_aim.releaseAll();
        b->onClickPause(nullptr);
    }
    return true;
}

void BattleKeys::update(Battle* b, float dt, bool fine) {
    if (b != m_battle || !m_active) return;
    const bool turned = m_aim.update(dt, fine);
    // Between shots the line comes back at the last angle, where a finger would have to touch again.
    if (turned || b->touchState != 0) showAim(b);
}

void BattleKeys::pointerUsed() {
    m_active = false;
    m_aim.releaseAll();
}
