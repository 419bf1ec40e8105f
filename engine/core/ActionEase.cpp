/*
 * Bends progress with a curve before passing it to a wrapped interval action. The wrapper keeps
 * its own clock, with the duration copied from the inner action, and its update() forwards the
 * result of ease(), so the inner action's own step() and elapsed time play no part. Start and stop
 * are forwarded too; a null inner action gives a wrapper of zero duration with no effect.
 */
#include "engine/core/ActionEase.h"

#include <cmath>
#include <numbers>

namespace blib {

ActionEase::ActionEase(ActionInterval* inner) : ActionInterval(inner ? inner->getDuration() : 0), m_inner(inner) {
    // Balanced by the release in the destructor; without it an autoreleased inner action could be
    // freed while the ease still points to it.
    if (m_inner) m_inner->retain();
}

ActionEase::~ActionEase() {
    if (m_inner) m_inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (m_inner) m_inner->startWithTarget(target);
}

void ActionEase::update(float t) {
    if (m_inner) m_inner->update(ease(t));
}

void ActionEase::stop() {
    // An inner action that was stopped already has a null target; the check keeps it from being
    // stopped twice.
    if (m_inner && m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas that each end at 1. 7.5625 is 2.75 squared, so at t = 2/2.75 the second gives
// 0.25 + 0.75 = 1; the low points between the bounces are 0.75, 0.9375 and 0.984375.
float bounceTime(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

#define BLIB_DEFINE_EASE(Name)                                    \
    Name* Name::create(ActionInterval* inner) {                   \
        auto* a = new Name(inner);                                \
        a->autorelease();                                         \
        return a;                                                 \
    }
#define BLIB_DEFINE_RATE_EASE(Name)                               \
    Name* Name::create(ActionInterval* inner, float param) {      \
        auto* a = new Name(inner, param);                         \
        a->autorelease();                                         \
        return a;                                                 \
    }

BLIB_DEFINE_RATE_EASE(EaseIn)
float EaseIn::ease(float t) const { return std::pow(t, m_param); }

BLIB_DEFINE_RATE_EASE(EaseOut)
float EaseOut::ease(float t) const { return std::pow(t, 1.0f / m_param); }

BLIB_DEFINE_RATE_EASE(EaseInOut)
float EaseInOut::ease(float t) const {
    // With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; the halves meet at 0.5.
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, m_param);
    return 1.0f - 0.5f * std::pow(2 - t, m_param);
}

BLIB_DEFINE_RATE_EASE(EaseElasticIn)
float EaseElasticIn::ease(float t) const {
    if (t <= 0 || t >= 1) return t;
    const float s = m_param / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / m_param);
}

BLIB_DEFINE_RATE_EASE(EaseElasticOut)
float EaseElasticOut::ease(float t) const {
    if (t <= 0 || t >= 1) return t;
    // The quarter-period shift makes the sine -1 at t = 0, so the curve starts from 0. With period
    // 0.3 it reaches about 1.35 at t = 0.15.
    const float s = m_param / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / m_param) + 1;
}

// The power alone would still give about 0.001 at t = 0, hence the exact zero.
BLIB_DEFINE_EASE(EaseExponentialIn)
float EaseExponentialIn::ease(float t) const { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }

BLIB_DEFINE_EASE(EaseExponentialOut)
float EaseExponentialOut::ease(float t) const { return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t); }

BLIB_DEFINE_EASE(EaseExponentialInOut)
float EaseExponentialInOut::ease(float t) const {
    if (t <= 0 || t >= 1) return t;
    t *= 2;
    if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
    return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
}

BLIB_DEFINE_EASE(EaseSineIn)
float EaseSineIn::ease(float t) const { return 1 - std::cos(t * kPi / 2); }

BLIB_DEFINE_EASE(EaseSineOut)
float EaseSineOut::ease(float t) const { return std::sin(t * kPi / 2); }

BLIB_DEFINE_EASE(EaseBackOut)
float EaseBackOut::ease(float t) const {
    const float overshoot = 1.70158f;
    // Passes 1 on the way, to about 1.1 near t = 0.58, and then settles back.
    t -= 1;
    return t * t * ((overshoot + 1) * t + overshoot) + 1;
}

BLIB_DEFINE_EASE(EaseBounceOut)
float EaseBounceOut::ease(float t) const { return bounceTime(t); }

}  // namespace blib
