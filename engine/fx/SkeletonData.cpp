/*
 * Turns skeleton JSON into bones, slots with their default-skin attachments, and animations as
 * sorted key timelines, and caches the result. Reading order matters: bones come first, then
 * slots, which look up bone indices, then animations, which look up both. Names become indices at
 * this stage, so playback can address bones and slots directly. Lengths are multiplied by scale
 * while reading; angles and scale factors are not.
 */
#include "engine/fx/SkeletonData.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>

#include "engine/platform/FileUtils.h"

namespace blib {
namespace {
using Json = const cJSON*;

// Atlas and scale are part of the key because regions are looked up and lengths scaled at load
// time, so one file gives different data for each combination.
std::map<std::tuple<std::string, const SkeletonAtlas*, float>, RefPtr<SkeletonData>>& kept() {
    static std::map<std::tuple<std::string, const SkeletonAtlas*, float>, RefPtr<SkeletonData>> data;
    return data;
}

float num(Json o, const char* key, float fallback) {
    Json v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsNumber(v) ? static_cast<float>(v->valuedouble) : fallback;
}

std::string str(Json o, const char* key, const std::string& fallback = "") {
    Json v = cJSON_GetObjectItemCaseSensitive(o, key);
    return cJSON_IsString(v) && v->valuestring ? std::string(v->valuestring) : fallback;
}

// "rrggbbaa" → colour; white when malformed.
Color4F color(const std::string& hex) {
    // Parts that are missing or do not parse stay at 255: "ff8000" gives red 1, green 128 / 255,
    // blue 0 and full alpha.
    unsigned r = 255, g = 255, b = 255, a = 255;
    if (hex.size() >= 6) std::sscanf(hex.c_str(), "%2x%2x%2x", &r, &g, &b);
    if (hex.size() >= 8) std::sscanf(hex.c_str() + 6, "%2x", &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Any other curve, Bezier ones included, is treated as linear, since only this flag reaches the
// key.
bool stepped(Json key) {
    Json c = cJSON_GetObjectItemCaseSensitive(key, "curve");
    return cJSON_IsString(c) && std::string(c->valuestring) == "stepped";
}

// The default skin, in the array form (3.8) or the object form (older).
Json defaultSkin(Json root) {
    // Both forms yield an object keyed by slot name. A null result is fine: cJSON lookups and
    // loops accept null, and the slots simply get no attachments.
    Json skins = cJSON_GetObjectItemCaseSensitive(root, "skins");
    if (cJSON_IsArray(skins)) {
        Json s;
        cJSON_ArrayForEach(s, skins) if (str(s, "name") == "default") return cJSON_GetObjectItemCaseSensitive(s, "attachments");
        return nullptr;
    }
    return cJSON_GetObjectItemCaseSensitive(skins, "default");
}
}  // namespace

SkeletonData* SkeletonData::create(const std::string& jsonFile, SkeletonAtlas* atlas, float scale) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(jsonFile);
    if (full.empty() || !atlas) return nullptr;
    auto key = std::make_tuple(full, static_cast<const SkeletonAtlas*>(atlas), scale);
    if (auto it = kept().find(key); it != kept().end()) return it->second.get();
    SkeletonData* d = createFromJson(FileUtils::getInstance()->getStringFromFile(full), atlas, scale);
    if (d) kept()[key] = d;
    return d;
}

void SkeletonData::purgeCache() { kept().clear(); }

namespace {
using Attachment = SkeletonData::Attachment;
using Key = SkeletonData::Key;
using Timeline = SkeletonData::Timeline;
using TimelineKind = SkeletonData::TimelineKind;

// A bone as it stands in the setup pose; its parent is the caller's to find.
SkeletonData::Bone readBone(Json b, float scale) {
    SkeletonData::Bone bone;
    bone.name = str(b, "name");
    bone.x = num(b, "x", 0) * scale;
    bone.y = num(b, "y", 0) * scale;
    bone.rotation = num(b, "rotation", 0);
    bone.scaleX = num(b, "scaleX", 1);
    bone.scaleY = num(b, "scaleY", 1);
    return bone;
}

// A region attachment of the default skin; its size is the region's unless the file gives one.
Attachment readAttachment(Json a, SkeletonAtlas* atlas, float scale) {
    Attachment att;
    // The region is looked up by "path", or by the attachment's own key when there is none. If it
    // is not found, the attachment stays but draw skips it.
    att.region = atlas ? atlas->findRegion(str(a, "path", a->string ? a->string : "")) : nullptr;
    att.x = num(a, "x", 0) * scale;
    att.y = num(a, "y", 0) * scale;
    att.rotation = num(a, "rotation", 0);
    att.scaleX = num(a, "scaleX", 1);
    att.scaleY = num(a, "scaleY", 1);
    // Both sources of the size are unscaled, so scale applies to either: 64 at scale 0.5 gives 32.
    att.width = num(a, "width", att.region ? att.region->getOriginalSize().width : 0) * scale;
    att.height = num(a, "height", att.region ? att.region->getOriginalSize().height : 0) * scale;
    att.color = color(str(a, "color", "ffffffff"));
    return att;
}

SkeletonData::Slot readSlot(Json s, Json skin, const SkeletonData& d, SkeletonAtlas* atlas, float scale) {
    SkeletonData::Slot slot;
    slot.name = str(s, "name");
    // An unknown bone gives -1, which max turns into 0, the first bone; createFromJson makes sure
    // that one exists.
    slot.bone = std::max(0, d.findBone(str(s, "bone")));
    slot.attachment = str(s, "attachment");
    slot.color = color(str(s, "color", "ffffffff"));
    slot.blend = str(s, "blend") == "additive" ? BlendMode::Additive : BlendMode::Normal;
    Json a;
    cJSON_ArrayForEach(a, cJSON_GetObjectItemCaseSensitive(skin, slot.name.c_str())) {
        // A missing type means region. Other kinds, such as meshes, are left out, so a slot naming
        // one shows nothing.
        if (str(a, "type", "region") != "region") continue;
        slot.attachments[a->string ? a->string : ""] = readAttachment(a, atlas, scale);
    }
    return slot;
}

// Adds a timeline of `keys`, each read by `read`, sorted by time; an empty one is left out.
template <class Read>
void addKeys(SkeletonData::AnimationData& data, Timeline tl, Json keys, Read&& read) {
    Json k;
    cJSON_ArrayForEach(k, keys) {
        Key key;
        key.time = num(k, "time", 0);
        key.stepped = stepped(k);
        read(k, key);
        // The animation lasts until the latest key of the timelines read: a rotate key at 0.8 and
        // a colour key at 1.2 give 1.2.
        data.duration = std::max(data.duration, key.time);
        tl.keys.push_back(key);
    }
    // locate needs rising times. Stability keeps keys of equal time in file order, and the last of
    // them takes effect once that time is reached.
    std::stable_sort(tl.keys.begin(), tl.keys.end(), [](const Key& l, const Key& r) { return l.time < r.time; });
    if (!tl.keys.empty()) data.timelines.push_back(std::move(tl));
}

void readBoneTimelines(SkeletonData::AnimationData& data, Json bt, int bone, float scale) {
    addKeys(data, {TimelineKind::Rotate, bone, {}}, cJSON_GetObjectItemCaseSensitive(bt, "rotate"), [&](Json k, Key& key) {
        // The angle may be stored under either name; "angle" wins if both are present.
        key.a = num(k, "angle", num(k, "value", 0));
    });
    addKeys(data, {TimelineKind::Translate, bone, {}}, cJSON_GetObjectItemCaseSensitive(bt, "translate"), [&](Json k, Key& key) {
        key.a = num(k, "x", 0) * scale;
        key.b = num(k, "y", 0) * scale;
    });
    addKeys(data, {TimelineKind::Scale, bone, {}}, cJSON_GetObjectItemCaseSensitive(bt, "scale"), [&](Json k, Key& key) {
        // Scale keys multiply the setup scale, so a missing axis defaults to 1, not 0.
        key.a = num(k, "x", 1);
        key.b = num(k, "y", 1);
    });
}

void readSlotTimelines(SkeletonData::AnimationData& data, Json st, int slot) {
    addKeys(data, {TimelineKind::Attachment, slot, {}}, cJSON_GetObjectItemCaseSensitive(st, "attachment"), [&](Json k, Key& key) {
        // A null or missing name becomes empty, which hides the slot from this key on.
        key.name = str(k, "name");
        key.stepped = true;
    });
    addKeys(data, {TimelineKind::Color, slot, {}}, cJSON_GetObjectItemCaseSensitive(st, "color"), [&](Json k, Key& key) {
        const Color4F c = color(str(k, "color", "ffffffff"));
        key.a = c.r;
        key.b = c.g;
        key.c = c.b;
        key.d = c.a;
    });
}

// Timelines of bones and slots the skeleton does not have are skipped.
SkeletonData::AnimationData readAnimation(Json anim, const SkeletonData& d, float scale) {
    SkeletonData::AnimationData data;
    data.name = anim->string ? anim->string : "";
    Json bt;
    cJSON_ArrayForEach(bt, cJSON_GetObjectItemCaseSensitive(anim, "bones")) {
        const int bone = d.findBone(bt->string ? bt->string : "");
        if (bone >= 0) readBoneTimelines(data, bt, bone, scale);
    }
    Json st;
    cJSON_ArrayForEach(st, cJSON_GetObjectItemCaseSensitive(anim, "slots")) {
        const int slot = d.findSlot(st->string ? st->string : "");
        if (slot >= 0) readSlotTimelines(data, st, slot);
    }
    return data;
}
}  // namespace

SkeletonData* SkeletonData::createFromJson(const std::string& json, SkeletonAtlas* atlas, float scale) {
    // The parse tree is freed on every return path, so nothing kept in the result may point into
    // it.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> doc(cJSON_ParseWithLength(json.data(), json.size()), cJSON_Delete);
    Json root = doc.get();
    Json bones = cJSON_GetObjectItemCaseSensitive(root, "bones");
    // Malformed JSON ends here as well: root is null, so the lookup finds no array.
    if (!cJSON_IsArray(bones) || cJSON_GetArraySize(bones) == 0) return nullptr;
    auto* d = new SkeletonData();
    d->autorelease();
    d->m_atlas = atlas;

    Json b;
    cJSON_ArrayForEach(b, bones) {
        Bone bone = readBone(b, scale);
        const std::string parent = str(b, "parent");
        // Searches only the bones read so far, so a parent's index is always lower than its
        // child's. poseNow relies on this to build the matrices in a single pass.
        bone.parent = parent.empty() ? -1 : d->findBone(parent);
        if (!parent.empty() && bone.parent < 0) return nullptr;  // parents must come first
        d->m_bones.push_back(bone);
    }
    Json skin = defaultSkin(root);
    Json s;
    cJSON_ArrayForEach(s, cJSON_GetObjectItemCaseSensitive(root, "slots"))
        d->m_slots.push_back(readSlot(s, skin, *d, atlas, scale));
    Json anim;
    cJSON_ArrayForEach(anim, cJSON_GetObjectItemCaseSensitive(root, "animations")) {
        AnimationData data = readAnimation(anim, *d, scale);
        // A repeated animation name replaces the earlier animation.
        d->m_animations[data.name] = std::move(data);
    }
    return d;
}

// The pointer leads into m_animations, so it is valid only while this object lives and the
// animation is not replaced; track entries play from it.
const SkeletonData::AnimationData* SkeletonData::findAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : &it->second;
}

// A linear search in which the first match wins; -1 means not found, and callers must check it
// before indexing.
int SkeletonData::findBone(const std::string& name) const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace blib
