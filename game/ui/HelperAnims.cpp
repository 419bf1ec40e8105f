/*
 * Sets nodes in motion: pulsing buttons, popping up and fading, flying along a curve, counting a
 * label upwards, looping frame animations and putting work off to the next frame. Nearly all of it
 * is built as engine actions run on the node itself, so stopping that node's actions also drops a
 * pending `done`. Counting is different: it is a timer on the label, ended by its own key. The
 * random choices vary waits, curves and counting steps, so two runs seldom look alike.
 */
#include <cstdlib>
#include <string>

#include "engine/core/ActionEase.h"
#include "engine/core/Actions.h"
#include "engine/fx/Animate.h"
#include "engine/platform/Random.h"
#include "engine/render/Sprite.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

namespace {
// Gives every roll a key of its own, so that a finished roll unschedules itself and no other timer
// on the label.
unsigned long s_rollCounter = 0;

// One round takes 1.8 s: four moves of 0.2 s, then a rest of 1 s. Only the height changes: with
// `s` = 1 the button goes from (1, 1) to (1, 0.9) and back, twice. The scales are absolute, so the
// button settles at `s` whatever scale it had before.
blib::Sequence* pulseRound(float s) {
    using namespace blib;
    auto squash = [s] { return ScaleTo::create(0.2f, s, s - 0.1f); };
    auto back = [s] { return ScaleTo::create(0.2f, s); };
    return Sequence::create({squash(), back(), squash(), back(), DelayTime::create(1.0f)});
}

// Commas are separators, not the end of the number.
unsigned readNumber(const std::string& text) {
    // "1,234" is read as 1234; strtoul would stop at the comma and give 1.
    std::string digits;
    for (char c : text)
        if (c != ',') digits += c;
    // No digits at all reads as 0, so a blank label counts up from zero.
    return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
}

// Needs `current` below `target`: the difference is unsigned and would wrap to a huge number
// otherwise. The band follows what is left, so the count slows as it nears the end: 0 towards 5000
// moves by 50 to 100, but from 4950 by 1 to 10. A step may pass the target; rollLbl() cuts it
// back.
unsigned rollStep(unsigned current, unsigned target) {
    const unsigned d = target - current;
    int lo, hi;
    if (d <= 100) {
        lo = 1, hi = 10;
    } else if (d <= 1000) {
        lo = 20, hi = 40;
    } else if (d <= 10000) {
        lo = 50, hi = 100;
    } else {
        // Taken from the target, not from the gap: 20000 gives steps of 100 to 400. The target is
        // above 10000 here, so the lower bound is at least 50.
        lo = static_cast<int>(target / 200), hi = static_cast<int>(target / 50);
    }
    return static_cast<unsigned>(blib::Random::lookIntRange(lo, hi));
}

// Both positions are in the space of the node's parent. The time grows with the straight distance,
// not with the length of the curve: 400 units at 0.0025 take 1 s.
void fly(blib::Node* node, const blib::Vec2& dest, int r2lo, int r2hi, float secondsPerUnit, bool exponential,
         std::function<void()> done) {
    using namespace blib;
    const Vec2 start = node->getPosition();
    const int r1 = Random::lookIntRange(100, 150);
    const int r2 = Random::lookIntRange(r2lo, r2hi);
    // The first point lies to the right of and below the start, so the node dips before it heads
    // for `dest`; the other two points are both `dest`.
    BezierConfig path{{start.x + static_cast<float>(r1), start.y - static_cast<float>(r2)}, dest, dest};
    ActionInterval* move = BezierTo::create(start.distance(dest) * secondsPerUnit, path);
    ActionInterval* eased = exponential ? static_cast<ActionInterval*>(EaseExponentialInOut::create(move))
                                        : static_cast<ActionInterval*>(EaseIn::create(move, 1.4f));
    node->runAction(Sequence::create({eased, CallFunc::create([done = std::move(done)] {
                                          if (done) done();
                                      })}));
}
}  // namespace

void Helper::runButtonAction(blib::Node* button, float scale) {
    using namespace blib;
    // `scale` is the resting scale of the pulse, not a factor on the present one.
    if (!button) return;
    // A second pulse on the same button would fight the first for its scale.
    button->stopAllActionsByTag(kPulseTag);
    const float wait = 0.5f + 0.5f * Random::lookUniform01();
    // The endless pulse is started from the callback as an action of its own, since a sequence
    // needs steps that end.
    Action* start = Sequence::create({DelayTime::create(wait), CallFunc::create([button, scale] {
                                          Action* forever = RepeatForever::create(pulseRound(scale));
                                          forever->setTag(kPulseTag);
                                          button->runAction(forever);
                                      })});
    // The wait carries the same tag as the pulse, so a new call also cancels one that has not
    // begun pulsing.
    start->setTag(kPulseTag);
    button->runAction(start);
}

// With a scale of 1 the node grows from 0.1 to 1.5, settles at 1.3, holds, then fades while rising
// 15 units. `done` comes after 0.5 s plus the longer of 0.15 s and `riseTime`. The node is left on
// its parent, transparent and at its old scale plus 0.3.
void Helper::nodeAct1(blib::Node* node, std::function<void()> done, float riseTime) {
    using namespace blib;
    // Read before the scale is set to 0.1 below, as the later scales are reckoned from it.
    const float a = node->getScale();
    node->setVisible(true);
    node->setOpacity(0);
    node->setScale(0.1f);
    node->runAction(Sequence::create({
        Spawn::create({FadeIn::create(0.1f), ScaleTo::create(0.2f, a + 0.5f)}),
        ScaleTo::create(0.1f, a + 0.3f),
        DelayTime::create(0.2f),
        Spawn::create({FadeOut::create(0.15f), MoveBy::create(riseTime, {0, 15})}),
        CallFunc::create([done = std::move(done)] {
            if (done) done();
        }),
    }));
}

void Helper::flyToDest(blib::Sprite* sprite, const blib::Vec2& dest, std::function<void()> done) {
    fly(sprite, dest, 200, 250, 0.0025f, false, std::move(done));
}

// Slower and with a deeper dip than flyToDest(): 400 units take 2.2 s instead of 1 s, easing at
// both ends.
void Helper::flyToDest2(blib::Node* node, const blib::Vec2& dest, std::function<void()> done) {
    fly(node, dest, 600, 650, 0.0055f, true, std::move(done));
}

void Helper::rollLbl(LabelNum* label, unsigned target, bool withSound) {
    if (!label) return;
    const std::string key = std::to_string(++s_rollCounter);
    label->schedule(
        [label, target, withSound, key](float) {
            // The label's text is the only record of the count, so a text set from outside during
            // the roll becomes the new starting point.
            unsigned current = readNumber(label->getString());
            if (current < target) current += rollStep(current, target);
            // Lands exactly on the target after an overshoot. A label that starts above the target
            // drops to it on the first tick.
            if (current >= target) {
                current = target;
                label->unschedule(key);
            }
            label->setString(std::to_string(current));
            if (withSound)
                Sound::play("s_add_score_1.mp3");
        },
        key);
}

void Helper::repeatPlaySpriteAnim(blib::Sprite* sprite, blib::Animate* animate, float delay,
                                  bool randomDelay) {
    using namespace blib;
    if (!sprite || !animate) return;
    // Drawn once, so every round of the loop waits the same 2 to 4 whole seconds; `delay` is then
    // ignored.
    const float wait = randomDelay ? static_cast<float>(Random::lookIntRange(2, 4)) : delay;
    sprite->runAction(RepeatForever::create(Sequence::create({DelayTime::create(wait), animate})));
}

blib::ActionInterval* Helper::createActionIn(blib::ActionInterval* action) {
    return blib::EaseElasticOut::create(action, 0.75f);
}

blib::ActionInterval* Helper::createActionOut(blib::ActionInterval* action) {
    return blib::EaseElasticIn::create(action, 0.85f);
}

void Helper::removeNextFrame(blib::Node* node, bool cleanup) {
    node->runAction(blib::Sequence::create({blib::DelayTime::create(0), blib::RemoveSelf::create(cleanup)}));
}

void Helper::callNextFrame(blib::Node* node, std::function<void()> fn) {
    node->runAction(blib::Sequence::create({blib::DelayTime::create(0), blib::CallFunc::create(std::move(fn))}));
}

void Helper::callNextFrameUnder(blib::Node* parent, std::function<void()> fn) {
    // The carrier node makes the work independent of actions being stopped on `parent` itself.
    blib::Node* later = addNode(parent);
    later->runAction(blib::Sequence::create(
        {blib::DelayTime::create(0), blib::CallFunc::create(std::move(fn)), blib::RemoveSelf::create()}));
}

void Helper::runDyeGlow(blib::Sprite* glow) {
    // The frame list is empty until initFightBlibEffFrames() has filled it. All nine frames at 0.1
    // s play for 0.9 s, and the glow stays visible afterwards.
    if (!glow || e_dye3_frames.empty()) return;
    glow->setVisible(true);
    glow->runAction(blib::Animate::create(blib::Animation::createWithSpriteFrames(e_dye3_frames, 0.1f)));
}
