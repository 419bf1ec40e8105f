/*
 * Plays skeleton animations on numbered tracks and draws the resulting pose as textured quads.
 * update moves each track's time forward and may swap in a queued entry, firing listeners on the
 * way, but only marks the pose stale. draw and getBonePosition call poseNow, which rebuilds bone
 * matrices and slot states from the setup pose plus the current entries. Listeners may change
 * tracks while a step is running, so setAnimation and clearTrack raise m_generation, and advance
 * stops once it sees a different value.
 */
#include "engine/fx/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Renderer.h"

namespace blib {
namespace {
// Frames of 1/60 s add up to a duration only within rounding; a 0.5 s animation completes on frame 30.
constexpr double kTimeEpsilon = 1e-6;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Spine's rotation: degrees counter-clockwise, y up.
AffineTransform trs(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

// Clamping comes before the cast, since a value above 1 would not fit a byte; 0.5 becomes
// lround(127.5) = 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

struct Local {
    float x, y, rotation, scaleX, scaleY;
};

// The pair of keys around `t` and how far between them (before the first key its value holds).
bool locate(const std::vector<SkeletonData::Key>& keys, double t, size_t& i, float& alpha) {
    if (keys.empty()) return false;
    i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t + kTimeEpsilon) ++i;
    alpha = 0;
    if (i + 1 < keys.size() && !keys[i].stepped) {
        const double span = keys[i + 1].time - keys[i].time;
        alpha = span > 0 ? static_cast<float>((t - keys[i].time) / span) : 0;
        // Before the first key, or just under a key the epsilon already counts as reached, alpha
        // is negative and becomes 0. Keys at 1.0 and 2.0 with t = 1.25 give 0.25.
        alpha = std::clamp(alpha, 0.0f, 1.0f);
    }
    return true;
}
}  // namespace

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                                         float scale) {
    return createWithJsonFile(jsonFile, SkeletonAtlas::create(atlasFile), scale);
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonFile, SkeletonAtlas* atlas, float scale) {
    return atlas ? createWithData(SkeletonData::create(jsonFile, atlas, scale)) : nullptr;
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data) {
    if (!data) return nullptr;
    auto* s = new SkeletonAnimation();
    s->init();
    s->autorelease();
    s->m_data = data;
    s->m_world.resize(data->getBones().size());
    s->m_slots.resize(data->getSlots().size());
    s->setToSetupPose();
    return s;
}

void SkeletonAnimation::onEnter() {
    TexturedNode::onEnter();
    scheduleUpdate();
}

void SkeletonAnimation::fire(const Listener& fn, TrackEntry* entry) {
    if (!fn) return;
    Listener copy = fn;  // the listener may replace itself
    copy(entry);
}

void SkeletonAnimation::start(Track& track, TrackEntry* entry, double time) {
    // Entry and time are set before the start listener runs, so getCurrent already returns the new
    // entry there.
    track.current = entry;
    entry->m_time = time;
    fire(m_onStart, entry);
}

TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    TrackEntry* entry = TrackEntry::create(m_data->findAnimation(name), track, loop, 0);
    if (!entry) return nullptr;
    // Listeners run below and may drop the last other reference to the node or the entry.
    RefPtr<SkeletonAnimation> keep(this);
    RefPtr<TrackEntry> hold(entry);
    ++m_generation;
    Track& t = m_tracks[track];
    t.queue.clear();
    RefPtr<TrackEntry> old = t.current;
    // current stays null while the end listener runs, so an animation started by that listener
    // shows up in now.current and is kept instead of entry.
    t.current = nullptr;
    if (old) fire(m_onEnd, old.get());
    Track& now = m_tracks[track];
    if (!now.current) start(now, entry, 0);
    applyPose();
    return entry;
}

TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    Track& t = m_tracks[track];
    // An idle track has nothing to wait for: the animation starts at once and delay is not used.
    if (!t.current) return setAnimation(track, name, loop);
    TrackEntry* entry = TrackEntry::create(m_data->findAnimation(name), track, loop, delay);
    if (entry) t.queue.emplace_back(entry);
    return entry;
}

TrackEntry* SkeletonAnimation::getCurrent(int track) const {
    auto it = m_tracks.find(track);
    return it == m_tracks.end() ? nullptr : it->second.current.get();
}

void SkeletonAnimation::clearTrack(int track) {
    auto it = m_tracks.find(track);
    if (it == m_tracks.end()) return;
    ++m_generation;
    // The track is erased before the end listener runs, so an animation the listener sets on the
    // same index survives.
    RefPtr<TrackEntry> old = it->second.current;
    m_tracks.erase(it);
    if (old) fire(m_onEnd, old.get());
    applyPose();
}

void SkeletonAnimation::clearTracks() {
    while (!m_tracks.empty()) clearTrack(m_tracks.begin()->first);
}

void SkeletonAnimation::setToSetupPose() {
    applyPose();
}

void SkeletonAnimation::update(float dt) {
    if (dt <= 0 || m_tracks.empty()) return;
    RefPtr<SkeletonAnimation> keep(this);  // a listener may remove this node
    const double step = static_cast<double>(dt) * m_timeScale;
    // Copied because listeners may add or erase tracks during the loop; advance looks each index
    // up again and returns if it is gone.
    std::vector<int> indices;
    for (const auto& [index, track] : m_tracks) indices.push_back(index);
    for (int index : indices) advance(index, step);
    applyPose();
}

void SkeletonAnimation::advance(int trackIndex, double dt) {
    auto it = m_tracks.find(trackIndex);
    if (it == m_tracks.end() || !it->second.current) return;
    RefPtr<TrackEntry> e = it->second.current;
    const unsigned generation = m_generation;
    const double before = e->m_time;
    e->m_time += dt;
    const double duration = e->m_animation->duration;
    bool passEnded = false;
    // The entry's own listener runs before the node-wide one. If either changes tracks, false
    // tells the caller to leave the track alone.
    auto complete = [&] {
        fire(e->m_onComplete, e.get());
        if (generation == m_generation) fire(m_onComplete, e.get());
        return generation == m_generation;
    };
    if (e->m_loop) {
        // Counts the loop ends crossed, so a long step reports each one: with duration 0.5, going
        // from 0.4 to 1.1 gives floor(2.2) - floor(0.8) = 2. A zero duration counts as one pass
        // per step and avoids the division.
        const long passes = duration > 0 ? static_cast<long>(std::floor((e->m_time + kTimeEpsilon) / duration)) -
                                               static_cast<long>(std::floor((before + kTimeEpsilon) / duration))
                                         : 1;
        for (long i = 0; i < passes; ++i)
            if (!complete()) return;
        passEnded = passes > 0;
    } else if (!e->m_completed && e->m_time + kTimeEpsilon >= duration) {
        // Stays set, so the entry completes once although its time keeps growing.
        e->m_completed = true;
        if (!complete()) return;
        passEnded = true;
    }
    // The queue is read after the completion listeners, so an entry they queue can start in this
    // same step.
    Track& track = m_tracks[trackIndex];
    if (track.queue.empty()) return;
    RefPtr<TrackEntry> next = track.queue.front();
    const bool timed = next->m_delay > 0;
    // A delay counts from the start of the current entry and may cut it short. Without one, a
    // looped entry hands over at the end of a pass, a single play once completed.
    const bool go = timed ? e->m_time + kTimeEpsilon >= next->m_delay : (e->m_loop ? passEnded : e->m_completed);
    if (!go) return;
    // Time past the switch point carries over to the next entry: a 1 s single play standing at
    // 1.02 starts its successor at 0.02.
    double over = timed ? e->m_time - next->m_delay
                        : (e->m_loop && duration > 0 ? std::fmod(e->m_time + kTimeEpsilon, duration) : e->m_time - duration);
    track.queue.pop_front();
    // With current null, addAnimation called from the end listener goes through setAnimation and
    // raises the generation, so the check below drops next.
    track.current = nullptr;
    fire(m_onEnd, e.get());
    if (generation != m_generation) return;
    start(m_tracks[trackIndex], next.get(), std::max(0.0, over));
}

// Only drawing and bone queries read the pose, so it is worked out when one of them needs it: a
// simulation that never draws then pays nothing for it, and a frame that draws pays it once.
void SkeletonAnimation::applyPose() { m_poseStale = true; }

void SkeletonAnimation::poseNow() const {
    if (!m_poseStale) return;
    m_poseStale = false;
    const auto& bones = m_data->getBones();
    const auto& slots = m_data->getSlots();
    std::vector<Local> local(bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
        local[i] = {bones[i].x, bones[i].y, bones[i].rotation, bones[i].scaleX, bones[i].scaleY};
    std::vector<std::string> attachment(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        attachment[i] = slots[i].attachment;
        m_slots[i].color = slots[i].color;
    }
    // Tracks apply in rising index order and each timeline works from the setup value, not the
    // running one, so where two tracks drive the same property the higher index wins.
    for (const auto& [index, track] : m_tracks) {
        const TrackEntry* e = track.current.get();
        if (!e) continue;
        const double d = e->m_animation->duration;
        // With d = 0.5 and m_time = 1.2, a loop reads the pose at 0.2 while a single play holds
        // its end at 0.5.
        const double t = d <= 0 ? 0 : (e->m_loop ? std::fmod(e->m_time, d) : std::min(e->m_time, d));
        for (const auto& tl : e->m_animation->timelines) {
            size_t i = 0;
            float a = 0;
            if (!locate(tl.keys, t, i, a)) continue;
            const auto& k0 = tl.keys[i];
            const auto& k1 = tl.keys[std::min(i + 1, tl.keys.size() - 1)];
            auto lerp = [a](float x, float y) { return x + (y - x) * a; };
            switch (tl.kind) {
                case SkeletonData::TimelineKind::Rotate: {
                    // Whole turns are taken out of the difference: 350 gives int(16383.53) =
                    // 16383, so 1 * 360 is removed and the bone turns by -10. The 16384 offset
                    // keeps the cast on positive numbers, where truncation equals floor.
                    float r = k1.a - k0.a;
                    r -= (16384 - static_cast<int>(16384.499999999996 - r / 360)) * 360.0f;  // the short way round
                    local[tl.target].rotation = bones[tl.target].rotation + k0.a + r * a;
                    break;
                }
                case SkeletonData::TimelineKind::Translate:
                    local[tl.target].x = bones[tl.target].x + lerp(k0.a, k1.a);
                    local[tl.target].y = bones[tl.target].y + lerp(k0.b, k1.b);
                    break;
                case SkeletonData::TimelineKind::Scale:
                    local[tl.target].scaleX = bones[tl.target].scaleX * lerp(k0.a, k1.a);
                    local[tl.target].scaleY = bones[tl.target].scaleY * lerp(k0.b, k1.b);
                    break;
                case SkeletonData::TimelineKind::Attachment: attachment[tl.target] = k0.name; break;
                case SkeletonData::TimelineKind::Color:
                    m_slots[tl.target].color = {lerp(k0.a, k1.a), lerp(k0.b, k1.b), lerp(k0.c, k1.c), lerp(k0.d, k1.d)};
                    break;
            }
        }
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        const Local& l = local[i];
        const AffineTransform t = trs(l.x, l.y, l.rotation, l.scaleX, l.scaleY);
        // One pass is enough because createFromJson accepts only parents that come earlier in the
        // list, so the parent's matrix is already done.
        m_world[i] = bones[i].parent >= 0 ? m_world[static_cast<size_t>(bones[i].parent)] * t : t;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        // An empty or unknown name leaves a null attachment, and draw skips that slot.
        auto it = attachment[i].empty() ? slots[i].attachments.end() : slots[i].attachments.find(attachment[i]);
        m_slots[i].attachment = it == slots[i].attachments.end() ? nullptr : &it->second;
    }
}

Vec2 SkeletonAnimation::getBonePosition(const std::string& bone) const {
    poseNow();
    const int i = m_data->findBone(bone);
    return i < 0 ? Vec2() : Vec2(m_world[static_cast<size_t>(i)].tx, m_world[static_cast<size_t>(i)].ty);
}

void SkeletonAnimation::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    // Returning before poseNow means an invisible node pays nothing for its pose.
    if (!r || m_displayedOpacity == 0) return;
    poseNow();
    const auto& slots = m_data->getSlots();
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (size_t i = 0; i < slots.size(); ++i) {
        const SkeletonData::Attachment* att = m_slots[i].attachment;
        if (!att || !att->region) continue;
        const SpriteFrame* region = att->region.get();
        const Color4F& sc = m_slots[i].color;
        const Color4B color{toByte(m_displayedColor.r / 255.0f * sc.r * att->color.r),
                            toByte(m_displayedColor.g / 255.0f * sc.g * att->color.g),
                            toByte(m_displayedColor.b / 255.0f * sc.b * att->color.b),
                            toByte(m_displayedOpacity / 255.0f * sc.a * att->color.a)};
        if (color.a == 0) continue;
        const Size orig = region->getOriginalSize();
        const Rect trimmed = region->getTrimmedRectInContent();
        // The attachment size spans the untrimmed picture, so trimmed edges scale with it: width
        // 200 over an original 100 gives kx = 2, and a left edge at 10 lands at -100 + 20 = -80.
        const float kx = orig.width > 0 ? att->width / orig.width : 1, ky = orig.height > 0 ? att->height / orig.height : 1;
        const float x0 = -att->width / 2 + trimmed.getMinX() * kx, x1 = -att->width / 2 + trimmed.getMaxX() * kx;
        const float y0 = -att->height / 2 + trimmed.getMinY() * ky, y1 = -att->height / 2 + trimmed.getMaxY() * ky;
        // Applied right to left: attachment in bone, bone in skeleton, skeleton in world.
        const AffineTransform t =
            world * m_world[static_cast<size_t>(slots[i].bone)] * trs(att->x, att->y, att->rotation, att->scaleX, att->scaleY);
        Vec2 uv[4];
        region->texCoords(Rect(Vec2(), trimmed.size), uv);
        // Corners run round the quad from (x0, y0); uv[k] belongs to p[k], so both need the same
        // order.
        const Vec2 p[4] = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x1, y1}), t.apply({x0, y1})};
        Renderer::Vertex v[4];
        for (int k = 0; k < 4; ++k) v[k] = {p[k], color, uv[k]};
        // Only an additive slot overrides the node's own blend mode.
        const BlendMode blend = slots[i].blend == BlendMode::Additive ? BlendMode::Additive : m_blend;
        r->drawTriangles(region->getTexture(), m_greyed, blend, v, 4, kQuad, 6);
    }
}

}  // namespace blib
