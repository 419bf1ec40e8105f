/*
 * Implements the standard actions: gradual changes to a node, composites that run other actions,
 * and instant ones. The gradual ones read their start values in startWithTarget() and compute the
 * state in update() from those and the progress, so errors do not add up over the frames.
 * Sequence, Spawn and Repeat give their parts a progress of their own through update(), while
 * RepeatForever steps its part. A callback may stop the running action, so composites check that
 * m_target is unchanged before they go on.
 */
#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace blib {
namespace {
constexpr double kTimeEpsilon = 1e-6;

template <class T, class... Args>
T* make(Args&&... args) {
    T* a = new T(std::forward<Args>(args)...);
    a->autorelease();
    return a;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

float bezierAt(float a, float b, float c, float d, float t) {
    const float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}  // namespace

// create() is a member, so it may use the protected constructors.
#define BLIB_MAKE(T, ...)         \
    T* made = new T(__VA_ARGS__); \
    made->autorelease();          \
    return made

MoveTo* MoveTo::create(float d, const Vec2& to) { BLIB_MAKE(MoveTo, d, to); }
void MoveTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Read at start and not in create(), so that in a sequence the move begins where the earlier
    // parts left the target.
    m_from = t->getPosition();
}
void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(lerp(m_from, m_to, t));
}

MoveBy* MoveBy::create(float d, const Vec2& delta) { BLIB_MAKE(MoveBy, d, delta); }
void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_from = t->getPosition();
}
void MoveBy::update(float t) {
    if (m_target) m_target->setPosition(m_from + m_delta * t);
}

ScaleTo* ScaleTo::create(float d, float sx, float sy) { BLIB_MAKE(ScaleTo, d, sx, sy); }
void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_fromX = t->getScaleX();
    m_fromY = t->getScaleY();
}
void ScaleTo::update(float t) {
    if (m_target) m_target->setScale(m_fromX + (m_toX - m_fromX) * t, m_fromY + (m_toY - m_fromY) * t);
}

ScaleBy* ScaleBy::create(float d, float sx, float sy) { BLIB_MAKE(ScaleBy, d, sx, sy); }
void ScaleBy::startWithTarget(Node* t) {
    // The base start reads the current scale first, as the end scale is derived from it. From 2
    // with a factor of 1.5 the end is 3, and a second run goes from 3 to 4.5.
    ScaleTo::startWithTarget(t);
    m_toX = m_fromX * m_byX;
    m_toY = m_fromY * m_byY;
}

RotateTo* RotateTo::create(float d, float deg) { BLIB_MAKE(RotateTo, d, deg); }
void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Turn the short way round.
    m_from = std::fmod(t->getRotation(), 360.0f);
    // From 350 to 10 the difference is -340, which becomes 20, so the node turns forward to 370
    // and not back through 340 degrees.
    m_diff = m_to - m_from;
    if (m_diff > 180) m_diff -= 360;
    if (m_diff < -180) m_diff += 360;
}
void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(m_from + m_diff * t);
}

RotateBy* RotateBy::create(float d, float deg) { BLIB_MAKE(RotateBy, d, deg); }
void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Not reduced to one turn, and the short way is not sought: turning by 720 makes two full
    // turns.
    m_from = t->getRotation();
}
void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(m_from + m_by * t);
}

FadeTo* FadeTo::create(float d, uint8_t to) { BLIB_MAKE(FadeTo, d, to); }
void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_from = t->getOpacity();
}
void FadeTo::update(float t) {
    // Clamped because an ease may pass progress outside [0, 1], and a result outside 0 to 255
    // would not fit uint8_t. From 255 to 0 at t = 0.5 the value is 127.5, rounded to 128.
    if (m_target)
        m_target->setOpacity(static_cast<uint8_t>(std::lround(m_from + (m_to - m_from) * std::clamp(t, 0.f, 1.f))));
}
FadeIn* FadeIn::create(float d) { BLIB_MAKE(FadeIn, d); }
FadeOut* FadeOut::create(float d) { BLIB_MAKE(FadeOut, d); }

TintTo* TintTo::create(float d, Color3B to) { BLIB_MAKE(TintTo, d, to); }
void TintTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_from = t->getColor();
}
void TintTo::update(float t) {
    if (!m_target) return;
    // The channels become int before the subtraction, so b - a may be negative.
    auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
    m_target->setColor({mix(m_from.r, m_to.r), mix(m_from.g, m_to.g), mix(m_from.b, m_to.b)});
}

DelayTime* DelayTime::create(float d) { BLIB_MAKE(DelayTime, d); }

JumpBy* JumpBy::create(float d, const Vec2& delta, float h, int n) { BLIB_MAKE(JumpBy, d, delta, h, n); }
void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_from = t->getPosition();
}
void JumpBy::update(float t) {
    if (!m_target) return;
    // Progress inside the current hop. With 2 jumps and t = 0.25 it is 0.5, the top of the first
    // arc.
    float frac = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    if (t >= 1.0f) frac = 0;
    // 4 * frac * (1 - frac) is 0 at both ends of a hop and 1 in its middle, so the peak is
    // m_height above the straight path.
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    m_target->setPosition(m_from + Vec2(m_delta.x * t, y));
}

JumpTo* JumpTo::create(float d, const Vec2& to, float h, int n) { BLIB_MAKE(JumpTo, d, to, h, n); }
void JumpTo::startWithTarget(Node* t) {
    JumpBy::startWithTarget(t);
    // Needs m_from, so the base start must come first.
    m_delta = m_to - m_from;
}

BezierBy* BezierBy::create(float d, const BezierConfig& c) { BLIB_MAKE(BezierBy, d, c); }
void BezierBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    m_from = t->getPosition();
}
void BezierBy::update(float t) {
    if (!m_target) return;
    const auto& c = m_config;
    Vec2 p(bezierAt(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
           bezierAt(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t));
    m_target->setPosition(m_from + p);
}

BezierTo* BezierTo::create(float d, const BezierConfig& c) { BLIB_MAKE(BezierTo, d, c); }
void BezierTo::startWithTarget(Node* t) {
    BezierBy::startWithTarget(t);
    // The inherited update() expects offsets from m_from. m_absolute stays untouched, so a later
    // start can convert it again.
    m_config = {m_absolute.controlPoint1 - m_from, m_absolute.controlPoint2 - m_from,
                m_absolute.endPosition - m_from};
}

Blink* Blink::create(float d, int n) { BLIB_MAKE(Blink, d, n); }
void Blink::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Saved so that stop() can restore it whether the blinking ran to its end or was cut short.
    m_wasVisible = t->isVisible();
}
void Blink::update(float t) {
    if (!m_target || m_blinks <= 0) return;
    const float slice = 1.0f / static_cast<float>(m_blinks);
    // Each slice is hidden in its first half and visible in its second. With 2 blinks a slice is
    // 0.5, so t = 0.1 hides and t = 0.3 shows.
    m_target->setVisible(std::fmod(t, slice) > slice / 2 || t >= 1.0f);
}
void Blink::stop() {
    // Must come before the base stop(), which clears m_target.
    if (m_target) m_target->setVisible(m_wasVisible);
    ActionInterval::stop();
}

// --- Sequence ---

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) { BLIB_MAKE(Sequence, actions); }

namespace {
float totalDuration(const std::vector<FiniteTimeAction*>& actions) {
    double sum = 0;
    for (auto* a : actions)
        if (a) sum += a->getDuration();
    return static_cast<float>(sum);
}
float maxDuration(const std::vector<FiniteTimeAction*>& actions) {
    float m = 0;
    for (auto* a : actions)
        if (a) m = std::max(m, a->getDuration());
    return m;
}
// Drops null entries, so the composites need no null checks on their parts. The references taken
// here are given up in their destructors.
std::vector<FiniteTimeAction*> retainAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept;
    for (auto* a : actions)
        if (a) {
            a->retain();
            kept.push_back(a);
        }
    return kept;
}
}  // namespace

Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(totalDuration(actions)), m_actions(retainAll(actions)) {
    // Parts of 0.5, 0 and 1 s get the start times 0, 0.5 and 0.5.
    double start = 0;
    for (auto* a : m_actions) {
        m_starts.push_back(start);
        start += a->getDuration();
    }
}

Sequence::~Sequence() {
    for (auto* a : m_actions) a->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No part is started here; update() starts each one when its turn comes, so it reads the state
    // its predecessor left.
    m_current = 0;
    m_currentStarted = false;
}

void Sequence::update(float t) {
    const double now = static_cast<double>(t) * m_duration;
    Node* target = m_target;
    // Goes through as many parts as the time covers. With parts of 0.5 and 1 s, t = 0.4 means 0.6
    // s: the first ends and the second gets progress 0.1. If a part's callback stops the sequence,
    // m_target is cleared and the loop ends.
    while (m_current < m_actions.size() && m_target == target && target) {
        FiniteTimeAction* a = m_actions[m_current];
        if (!m_currentStarted) {
            a->startWithTarget(target);
            m_currentStarted = true;
        }
        const double local = now - m_starts[m_current];
        const double d = a->getDuration();
        // At t = 1 the remaining parts finish whatever the rounding. Zero durations must count as
        // finished, since the division below needs d above 0.
        const bool finished = t >= 1.0f || d <= 0 || local + kTimeEpsilon >= d;
        if (!finished) {
            // An ease may move time back before this part's start; the part then waits at 0, and
            // finished parts are not undone.
            a->update(static_cast<float>(std::max(0.0, local / d)));
            return;
        }
        // Moved on before the final update, so that a stop() of the sequence from within it does
        // not stop this part as well.
        ++m_current;
        m_currentStarted = false;
        a->retain();
        a->update(1.0f);
        a->stop();
        a->release();
    }
}

void Sequence::stop() {
    // Finished parts were stopped in update() and later ones have not started, so at most one part
    // is left to stop.
    if (m_currentStarted && m_current < m_actions.size()) m_actions[m_current]->stop();
    m_currentStarted = false;
    ActionInterval::stop();
}

// --- Spawn ---

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { BLIB_MAKE(Spawn, actions); }

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(maxDuration(actions)), m_actions(retainAll(actions)), m_finished(m_actions.size()) {}

Spawn::~Spawn() {
    for (auto* a : m_actions) a->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        m_finished[i] = false;
        m_actions[i]->startWithTarget(target);
    }
}

void Spawn::update(float t) {
    const double now = static_cast<double>(t) * m_duration;
    Node* target = m_target;
    for (size_t i = 0; i < m_actions.size() && m_target == target && target; ++i) {
        if (m_finished[i]) continue;
        FiniteTimeAction* a = m_actions[i];
        const double d = a->getDuration();
        // Shorter parts end at their own time: in a 2 s spawn, a 0.5 s part gets 1 at t = 0.25 and
        // is passed over afterwards.
        const bool finished = t >= 1.0f || d <= 0 || now + kTimeEpsilon >= d;
        if (!finished) {
            a->update(static_cast<float>(now / d));
            continue;
        }
        // Set before the final update, so a stop() of the spawn from within it passes over this
        // part.
        m_finished[i] = true;
        a->update(1.0f);
        a->stop();
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (!m_finished[i]) {
            m_finished[i] = true;
            m_actions[i]->stop();
        }
    ActionInterval::stop();
}

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* a, unsigned times) { BLIB_MAKE(Repeat, a, times); }

Repeat::Repeat(FiniteTimeAction* a, unsigned times)
    : ActionInterval(a ? a->getDuration() * static_cast<float>(times) : 0), m_inner(a), m_times(times) {
    if (m_inner) m_inner->retain();
}

Repeat::~Repeat() {
    if (m_inner) m_inner->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_done = 0;
    m_innerRunning = false;
}

void Repeat::update(float t) {
    if (!m_inner || m_times == 0) return;
    Node* target = m_target;
    const double d = m_inner->getDuration();
    const double now = static_cast<double>(t) * m_duration;
    // Finish every pass that now lies in the past, then advance the current one.
    while (m_done < m_times && m_target == target && target) {
        if (!m_innerRunning) {
            m_inner->startWithTarget(target);
            m_innerRunning = true;
        }
        // Time inside the current pass. A 0.5 s action run 3 times is at 0.75 s when t = 0.5: the
        // first pass ends and the second gets 0.25 / 0.5 = 0.5.
        const double local = now - d * m_done;
        // An action of zero duration falls through here each time, so all its passes run in one
        // update.
        if (t < 1.0f && d > 0 && local + kTimeEpsilon < d) {
            m_inner->update(static_cast<float>(local / d));
            return;
        }
        m_inner->update(1.0f);
        m_inner->stop();
        m_innerRunning = false;
        ++m_done;
    }
}

void Repeat::stop() {
    if (m_innerRunning && m_inner) m_inner->stop();
    m_innerRunning = false;
    ActionInterval::stop();
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* a) { BLIB_MAKE(RepeatForever, a); }

RepeatForever::RepeatForever(ActionInterval* a) : m_inner(a) {
    if (m_inner) m_inner->retain();
}

RepeatForever::~RepeatForever() {
    if (m_inner) m_inner->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (m_inner) m_inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!m_inner || !m_target) return;
    Node* target = m_target;
    m_inner->step(dt);
    // A pass that ended inside this frame starts the next one with the time left over.
    int guard = 0;
    // The guard bounds the passes made in one frame when the duration is tiny compared with dt.
    while (m_target == target && m_inner->isDone() && guard++ < 1000) {
        // Read before the restart, which sets the elapsed time to 0. A 0.5 s pass that has reached
        // 0.6 s hands on 0.1 s.
        const double over = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->stop();
        m_inner->startWithTarget(target);
        // Without a duration the new pass would count as done at once, so it waits for the next
        // frame.
        if (m_inner->getDuration() <= 0) break;
        if (over > kTimeEpsilon) m_inner->step(static_cast<float>(over));
        else break;
    }
}

void RepeatForever::stop() {
    if (m_inner && m_inner->getTarget()) m_inner->stop();
    Action::stop();
}

// --- Instants ---

CallFunc* CallFunc::create(std::function<void()> fn) { BLIB_MAKE(CallFunc, std::move(fn)); }
void CallFunc::update(float) {
    if (m_fn) {
        auto fn = m_fn;  // the call may end this action
        fn();
    }
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) { BLIB_MAKE(CallFuncN, std::move(fn)); }
void CallFuncN::update(float) {
    if (m_fn && m_target) {
        auto fn = m_fn;
        fn(m_target);
    }
}

Show* Show::create() { return make<Show>(); }
void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}

Hide* Hide::create() { return make<Hide>(); }
void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}

Place* Place::create(const Vec2& p) { BLIB_MAKE(Place, p); }
void Place::update(float) {
    if (m_target) m_target->setPosition(m_pos);
}

RemoveSelf* RemoveSelf::create(bool cleanup) { BLIB_MAKE(RemoveSelf, cleanup); }
void RemoveSelf::update(float) {
    // If this call also stops the target's actions, an enclosing sequence finds m_target cleared
    // and runs no later part.
    if (m_target) m_target->removeFromParentAndCleanup(m_cleanup);
}

}  // namespace blib
