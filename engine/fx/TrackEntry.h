#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/fx/SkeletonData.h"

namespace blib {

// One animation played (or waiting to play) on a track of a skeleton. It stays valid while it is the
// track's current or queued entry; listeners receive it.
class TrackEntry final : public Ref {
public:
    using Listener = std::function<void(TrackEntry*)>;

    static TrackEntry* create(const SkeletonData::AnimationData* animation, int track, bool loop, float delay);

    const std::string& getAnimationName() const { return m_animation->name; }
    const SkeletonData::AnimationData* getAnimation() const { return m_animation; }
    int getTrackIndex() const { return m_track; }
    bool getLoop() const { return m_loop; }
    float getDelay() const { return m_delay; }
    // Seconds played (scaled by the skeleton's time scale).
    double getTrackTime() const { return m_time; }
    double getDuration() const { return m_animation->duration; }
    // Fires when this entry completes a pass (once for a one-shot play, at every loop's end).
    void setCompleteListener(Listener fn) { m_onComplete = std::move(fn); }
    const Listener& getCompleteListener() const { return m_onComplete; }

private:
    friend class SkeletonAnimation;
    TrackEntry() = default;
    const SkeletonData::AnimationData* m_animation = nullptr;
    int m_track = 0;
    bool m_loop = false;
    float m_delay = 0;
    double m_time = 0;
    bool m_completed = false;  // one-shot: its completion has fired
    Listener m_onComplete;
};

}  // namespace blib
