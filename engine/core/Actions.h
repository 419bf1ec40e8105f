/*
 * Declares actions that change a node over time or at once, and composites that build larger ones
 * from them. To forms take an end value, By forms a change relative to the state at the start.
 * Declared constructors are protected and objects come from create(); composites retain the
 * actions they are given. An action stores its target and its running state in itself, so one
 * object must not be used in two places at the same time.
 */
#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Types.h"

namespace blib {

// The standard actions. Each create() returns an autoreleased action.

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& to);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo(float d, Vec2 to) : ActionInterval(d), m_to(to) {}
    // m_from is taken anew at each start, so running the action again moves from the current place
    // to the same end.
    Vec2 m_to, m_from;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy(float d, Vec2 delta) : ActionInterval(d), m_delta(delta) {}
    Vec2 m_delta, m_from;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s) { return create(duration, s, s); }
    static ScaleTo* create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), m_toX(sx), m_toY(sy) {}
    float m_toX, m_toY, m_fromX = 1, m_fromY = 1;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s) { return create(duration, s, s); }
    static ScaleBy* create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;

protected:
    ScaleBy(float d, float sx, float sy) : ScaleTo(d, sx, sy), m_byX(sx), m_byY(sy) {}
    // The factors are kept apart from m_toX and m_toY, which each start overwrites with the end
    // scale.
    float m_byX, m_byY;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo(float d, float deg) : ActionInterval(d), m_to(deg) {}
    // In degrees. m_diff is the signed turn from m_from, set at start.
    float m_to, m_from = 0, m_diff = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy(float d, float deg) : ActionInterval(d), m_by(deg) {}
    float m_by, m_from = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float d, uint8_t to) : ActionInterval(d), m_to(to) {}
    uint8_t m_to, m_from = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

protected:
    // Fades from the opacity the target has at the start, not from 0, so a node already at 255
    // shows no change.
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

protected:
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, Color3B to);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo(float d, Color3B to) : ActionInterval(d), m_to(to) {}
    Color3B m_to, m_from;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

protected:
    // Keeps the empty update() of the base; its effect is the time it takes up in a sequence.
    explicit DelayTime(float d) : ActionInterval(d) {}
};

// Parabolic hops: `jumps` arcs of `height` while moving by `delta`.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy(float d, Vec2 delta, float h, int n) : ActionInterval(d), m_delta(delta), m_height(h), m_jumps(n) {}
    Vec2 m_delta, m_from;
    // Peak of each hop above the straight line of travel.
    float m_height;
    int m_jumps;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& to, float height, int jumps);
    void startWithTarget(Node* target) override;

protected:
    // The empty delta is replaced in startWithTarget(), once the start position is known.
    JumpTo(float d, Vec2 to, float h, int n) : JumpBy(d, {}, h, n), m_to(to) {}
    Vec2 m_to;
};

// The curve ends in endPosition; the control points pull it towards them, and it need not pass
// through them.
struct BezierConfig {
    Vec2 controlPoint1, controlPoint2, endPosition;
};

// A cubic Bezier path; BezierBy's points are relative to the start, BezierTo's absolute.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy(float d, const BezierConfig& c) : ActionInterval(d), m_config(c) {}
    BezierConfig m_config;
    Vec2 m_from;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;

protected:
    BezierTo(float d, const BezierConfig& c) : BezierBy(d, c), m_absolute(c) {}
    // The points as given, needed again at each start because m_config is overwritten with
    // offsets.
    BezierConfig m_absolute;
};

class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Blink(float d, int n) : ActionInterval(d), m_blinks(n) {}
    // Number of hide-and-show cycles; at 0 or less update() does nothing.
    int m_blinks;
    bool m_wasVisible = true;
};

// Runs its actions one after the other; a part that ends mid-frame hands the rest of the frame on.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    // Null entries are skipped. Parts may be instants or intervals, but not a RepeatForever, which
    // is no FiniteTimeAction and has no end.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;
    std::vector<FiniteTimeAction*> m_actions;
    // Start of each part in seconds from the start of the sequence, with the same indices as
    // m_actions.
    std::vector<double> m_starts;
    // Index of the part that is running or comes next; equal to m_actions.size() once all have
    // ended.
    size_t m_current = 0;
    // True while part m_current is started and unfinished, which tells stop() whether there is a
    // part to stop.
    bool m_currentStarted = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;
    std::vector<FiniteTimeAction*> m_actions;
    // One flag per action. The constructor sizes it from m_actions, so it must stay declared after
    // that field.
    std::vector<bool> m_finished;
};

// Runs its action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Repeat(FiniteTimeAction* a, unsigned times);
    ~Repeat() override;
    FiniteTimeAction* m_inner;
    unsigned m_times;
    // Passes completed since the last start, and so also the index of the current pass.
    unsigned m_done = 0;
    bool m_innerRunning = false;
};

// Runs its action again and again until stopped (by tag, or with all of the target's actions).
class RepeatForever : public Action {
public:
    // Takes an ActionInterval because step() needs its elapsed time to carry the surplus into the
    // next pass.
    static RepeatForever* create(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Keeps the manager from dropping the action after a step, so it ends by removal.
    bool isDone() const override { return false; }
    void stop() override;

protected:
    explicit RepeatForever(ActionInterval* a);
    ~RepeatForever() override;
    ActionInterval* m_inner;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float t) override;

protected:
    explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
    // May be empty; update() then does nothing.
    std::function<void()> m_fn;
};

class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    void update(float t) override;

protected:
    explicit CallFuncN(std::function<void(Node*)> fn) : m_fn(std::move(fn)) {}
    // Called with the target; without a target there is no call.
    std::function<void(Node*)> m_fn;
};

class Show : public ActionInstant {
public:
    static Show* create();
    // The change outlasts the action, unlike Blink, whose stop() restores the earlier visibility.
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& p);
    void update(float t) override;

protected:
    explicit Place(Vec2 p) : m_pos(p) {}
    Vec2 m_pos;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;

protected:
    explicit RemoveSelf(bool c) : m_cleanup(c) {}
    // Passed on unchanged to the node's removeFromParentAndCleanup().
    bool m_cleanup;
};

}  // namespace blib
