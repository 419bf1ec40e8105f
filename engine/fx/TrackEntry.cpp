/*
 * Builds an autoreleased TrackEntry for one animation, keeping the pointer it is given; a null
 * animation gives a null entry.
 */
#include "engine/fx/TrackEntry.h"

namespace blib {

TrackEntry* TrackEntry::create(const SkeletonData::AnimationData* animation, int track, bool loop, float delay) {
    if (!animation) return nullptr;
    auto* e = new TrackEntry();
    e->m_animation = animation;
    e->m_track = track;
    e->m_loop = loop;
    e->m_delay = delay;
    e->autorelease();
    return e;
}

}  // namespace blib
