#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/fx/SkeletonData.h"
#include "engine/fx/TrackEntry.h"
#include "engine/render/TexturedNode.h"

namespace blib {

// A skeleton on screen, playing animations by name on tracks (the game uses track 0): once or looped,
// with queued next animations, a time scale and start / complete / end listeners. Each frame the pose
// is the setup pose with the current animations applied (no cross-fades). Time comes from the
// scheduler's dt while the node is in the running scene.
class SkeletonAnimation : public TexturedNode {
public:
    using Listener = TrackEntry::Listener;

    // Null when a file is missing or malformed.
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile, float scale = 1);
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile, SkeletonAtlas* atlas, float scale = 1);
    static SkeletonAnimation* createWithData(SkeletonData* data);

    // Null (and nothing changes) when there is no animation of that name.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    // Plays after the current entry: `delay` > 0 seconds after it started, else when it completes.
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int track = 0) const;
    bool hasAnimation(const std::string& name) const { return m_data->findAnimation(name) != nullptr; }
    void clearTracks();
    void clearTrack(int track = 0);
    void setToSetupPose();

    void setTimeScale(float s) { m_timeScale = s; }
    float getTimeScale() const { return m_timeScale; }
    void setStartListener(Listener fn) { m_onStart = std::move(fn); }
    void setCompleteListener(Listener fn) { m_onComplete = std::move(fn); }
    void setEndListener(Listener fn) { m_onEnd = std::move(fn); }
    void setTrackCompleteListener(TrackEntry* entry, Listener fn) {
        if (entry) entry->setCompleteListener(std::move(fn));
    }

    SkeletonData* getSkeletonData() const { return m_data.get(); }
    // A bone's position in this node's space, in the pose of the tracks as they are now; (0, 0) for an
    // unknown bone.
    Vec2 getBonePosition(const std::string& bone) const;

    // Advances the tracks by dt × time scale and fires listeners.
    void update(float dt) override;
    void draw(Renderer* renderer, const AffineTransform& world) override;
    void onEnter() override;

protected:
    SkeletonAnimation() = default;
    struct Track {
        RefPtr<TrackEntry> current;
        std::deque<RefPtr<TrackEntry>> queue;
    };
    struct SlotState {
        const SkeletonData::Attachment* attachment = nullptr;
        Color4F color;
    };
    void advance(int trackIndex, double dt);
    void start(Track& track, TrackEntry* entry, double time);
    // The pose follows the tracks: applyPose marks it out of date, poseNow brings it up to date.
    void applyPose();
    void poseNow() const;
    void fire(const Listener& fn, TrackEntry* entry);

    RefPtr<SkeletonData> m_data;
    std::map<int, Track> m_tracks;
    float m_timeScale = 1;
    Listener m_onStart, m_onComplete, m_onEnd;
    mutable std::vector<AffineTransform> m_world;  // per bone, skeleton space (y up)
    mutable std::vector<SlotState> m_slots;
    mutable bool m_poseStale = true;
    unsigned m_generation = 0;  // changes whenever tracks are set or cleared (listeners may do so)
};

}  // namespace blib
