#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/core/BlendMode.h"

namespace blib {

// The setup pose and animations of a skeleton, read from Spine JSON (the subset in
// docs/skeleton-format.md: bones with translate, rotate and scale; slots with region attachments of the
// default skin; bone rotate/translate/scale and slot attachment/colour timelines, linear or stepped).
// Angles are Spine's: degrees counter-clockwise, y up.
class SkeletonData final : public Ref {
public:
    struct Bone {
        std::string name;
        int parent = -1;  // index into bones; parents come first
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    };
    struct Attachment {
        RefPtr<SpriteFrame> region;  // null when the atlas lacks it (drawn as nothing)
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
        Color4F color;
    };
    struct Slot {
        std::string name;
        int bone = 0;
        std::string attachment;  // setup attachment, "" for none
        Color4F color;
        BlendMode blend = BlendMode::Normal;
        std::map<std::string, Attachment> attachments;  // of the default skin
    };
    struct Key {
        double time = 0;
        float a = 0, b = 0, c = 0, d = 0;  // angle | x, y | r, g, b, a
        bool stepped = false;
        std::string name;  // attachment keys; empty: none
    };
    enum class TimelineKind { Rotate, Translate, Scale, Attachment, Color };
    struct Timeline {
        TimelineKind kind;
        int target = 0;  // bone or slot index
        std::vector<Key> keys;  // by time
    };
    struct AnimationData {
        std::string name;
        double duration = 0;
        std::vector<Timeline> timelines;
    };

    // Read once per (file, atlas, scale) and kept; null when the file is missing or not a skeleton.
    static SkeletonData* create(const std::string& jsonFile, SkeletonAtlas* atlas, float scale = 1);
    static SkeletonData* createFromJson(const std::string& json, SkeletonAtlas* atlas, float scale = 1);
    static void purgeCache();

    const std::vector<Bone>& getBones() const { return m_bones; }
    const std::vector<Slot>& getSlots() const { return m_slots; }
    const AnimationData* findAnimation(const std::string& name) const;
    const std::map<std::string, AnimationData>& getAnimations() const { return m_animations; }
    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;

private:
    SkeletonData() = default;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    std::map<std::string, AnimationData> m_animations;
    RefPtr<SkeletonAtlas> m_atlas;
};

}  // namespace blib
