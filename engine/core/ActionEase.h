/*
 * Declares the base class for easing wrappers and generates one small class per curve from two
 * macros, one for fixed curves and one for curves with a parameter. Each generated class adds a
 * create() and an ease(), while the base does the forwarding to the inner action. The inner action
 * is driven by its wrapper, so it must not run on its own at the same time.
 */
#pragma once
#include "engine/core/Action.h"

namespace blib {

// Wraps an interval action and bends its progress with an easing curve.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit ActionEase(ActionInterval* inner);
    ~ActionEase() override;
    // Maps progress to bent progress. Results may lie below 0 or above 1, as with the elastic and
    // back curves, so the inner update() must cope with that.
    virtual float ease(float t) const = 0;
    // Retained for the wrapper's lifetime. May be null; start, update and stop then skip it.
    ActionInterval* m_inner;
};

#define BLIB_DECLARE_EASE(Name)                                  \
    class Name : public ActionEase {                             \
    public:                                                      \
        static Name* create(ActionInterval* inner);              \
                                                                 \
    protected:                                                   \
        using ActionEase::ActionEase;                            \
        float ease(float t) const override;                      \
    };

// EaseOut and the elastic eases divide by param, so it must not be 0 for them.
#define BLIB_DECLARE_RATE_EASE(Name)                             \
    class Name : public ActionEase {                             \
    public:                                                      \
        static Name* create(ActionInterval* inner, float param); \
                                                                 \
    protected:                                                   \
        Name(ActionInterval* inner, float p) : ActionEase(inner), m_param(p) {} \
        float ease(float t) const override;                      \
        float m_param;                                           \
    };

BLIB_DECLARE_RATE_EASE(EaseIn)         // t^rate
BLIB_DECLARE_RATE_EASE(EaseOut)        // t^(1/rate)
BLIB_DECLARE_RATE_EASE(EaseInOut)      // rate-power in, then out
BLIB_DECLARE_RATE_EASE(EaseElasticIn)  // parameter: period (0.3 is the usual)
BLIB_DECLARE_RATE_EASE(EaseElasticOut)
BLIB_DECLARE_EASE(EaseExponentialIn)
BLIB_DECLARE_EASE(EaseExponentialOut)
BLIB_DECLARE_EASE(EaseExponentialInOut)
BLIB_DECLARE_EASE(EaseSineIn)
BLIB_DECLARE_EASE(EaseSineOut)
BLIB_DECLARE_EASE(EaseBackOut)
BLIB_DECLARE_EASE(EaseBounceOut)

#undef BLIB_DECLARE_EASE
#undef BLIB_DECLARE_RATE_EASE

}  // namespace blib
