/*
 * Turns the progress of a timed action into a frame number and puts that frame on the target
 * sprite. Starting saves the sprite's current frame, updates change it only when the number moves
 * on, and stopping can put the saved one back.
 */
#include "engine/fx/Animate.h"

#include <cmath>

#include "engine/render/Sprite.h"

namespace blib {

Animate::Animate(Animation* a) : ActionInterval(a ? a->getDuration() : 0), m_animation(a) {}

Animate* Animate::create(Animation* animation) {
    auto* a = new Animate(animation);
    a->autorelease();
    return a;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    m_original = sprite ? sprite->getSpriteFrame() : nullptr;
    m_shown = -1;
}

// For 4 frames and 2 loops, t = 0.625 gives unit 5, which is frame 1 of the second loop.
void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    if (!sprite || !m_animation || m_animation->getFrames().empty()) return;
    const auto& frames = m_animation->getFrames();
    const long total = static_cast<long>(frames.size() * m_animation->getLoops());
    // A hair of tolerance so that frame boundaries that fall on a 1/60 s step are not lost to rounding.
    long unit = static_cast<long>(std::floor(t * static_cast<double>(total) + 1e-4));
    // At t = 1 unit equals total, so it is held on the last frame; with zero loops this gives -1,
    // which the next line raises to 0.
    if (unit >= total) unit = total - 1;
    if (unit < 0) unit = 0;
    if (unit == m_shown) return;
    m_shown = unit;
    sprite->setSpriteFrame(frames[static_cast<size_t>(unit) % frames.size()].get());
}

void Animate::stop() {
    if (m_animation && m_animation->getRestoreOriginalFrame() && m_original)
        if (auto* sprite = dynamic_cast<Sprite*>(m_target)) sprite->setSpriteFrame(m_original.get());
    ActionInterval::stop();
}

}  // namespace blib
