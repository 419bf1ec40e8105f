/*
 * Builds autoreleased animations from a list of sprite frames.
 */
#include "engine/fx/Animation.h"

namespace blib {

Animation* Animation::create() {
    auto* a = new Animation();
    a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->m_delay = delayPerUnit;
    a->m_loops = loops;
    return a;
}

// Null frames are dropped, so users of the list need no null check and the duration counts only
// real frames.
void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) m_frames.emplace_back(frame);
}

}  // namespace blib
