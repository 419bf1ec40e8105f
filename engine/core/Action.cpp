#include "engine/core/Action.h"

#include <algorithm>

namespace blib {
namespace {
// Frames of 1/60 s add up to a duration only within rounding; a 0.5 s action must end on frame 30.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
}

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    float t = m_duration <= 0 ? 1.0f
                              : static_cast<float>(std::min(1.0, m_elapsed / static_cast<double>(m_duration)));
    if (m_elapsed + kTimeEpsilon >= m_duration) t = 1.0f;
    update(t);
}

bool ActionInterval::isDone() const { return m_elapsed + kTimeEpsilon >= m_duration; }

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    update(1.0f);
    m_done = true;
}

}  // namespace blib
