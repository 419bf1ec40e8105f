#pragma once
#include "engine/core/Ref.h"

namespace blib {

class Node;

// An action changes its target over time. The action manager steps it once per frame; an action runs on
// one target at a time. Composite actions (sequence, spawn, repeat, eases) drive their parts through
// update(t), so every finite action must be fully described by update() over its progress t in [0, 1].
class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual void startWithTarget(Node* target) { m_target = target; }
    // Called once when the action ends or is removed.
    virtual void stop() { m_target = nullptr; }
    virtual bool isDone() const { return true; }
    virtual void step(float dt) = 0;
    virtual void update(float /*t*/) {}

    Node* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Action() = default;
    Node* m_target = nullptr;
    int m_tag = INVALID_TAG;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    explicit FiniteTimeAction(float duration) : m_duration(duration < 0 ? 0 : duration) {}
    float m_duration;
};

// An action with a duration; its progress comes from the time stepped so far.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    double getElapsed() const { return m_elapsed; }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
    double m_elapsed = 0;
};

// An action that happens at once (duration 0).
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    ActionInstant() : FiniteTimeAction(0) {}
    bool m_done = false;
};

}  // namespace blib
