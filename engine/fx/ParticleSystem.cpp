/*
 * Emits, moves and draws particles for one emitter node. Settings come from a parsed plist, kept
 * by full path so that later emitters skip the parsing, or from the setters. Each update first
 * emits, then ages and moves the whole list, and last may remove the finished node from its
 * parent. Drawing reads the same list and turns it into one batch of textured quads. The list
 * never grows past the total set for the emitter, and stopping only ends emission, so live
 * particles play out.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/render/Plist.h"
#include "engine/core/Renderer.h"
#include "engine/render/TextureCache.h"

namespace blib {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr int kMaxParticles = 20000;

std::map<std::string, Plist>& parsedFiles() {
    static std::map<std::string, Plist> files;
    return files;
}

// Fills fullPath as well, because create() takes the texture directory from it. A failed parse is
// not stored, so the next call tries again. The returned pointer stays valid as more files are
// added, since std::map does not move its entries.
const Plist* loadFile(const std::string& name, std::string& fullPath) {
    fullPath = FileUtils::getInstance()->fullPathForFilename(name);
    if (fullPath.empty()) return nullptr;
    auto& files = parsedFiles();
    auto it = files.find(fullPath);
    if (it == files.end()) {
        Plist p = Plist::parseFile(fullPath);
        if (p.kind() != Plist::Kind::Dict) return nullptr;
        it = files.emplace(fullPath, std::move(p)).first;
    }
    return &it->second;
}

// A soft white dot, for systems whose texture is missing.
Texture2D* defaultTexture() {
    static const char* kKey = "blib:particle-dot";
    if (Texture2D* t = TextureCache::getInstance()->getTextureForKey(kKey)) return t;
    const int n = 32;
    Bitmap dot = Bitmap::filled(n, n, {255, 255, 255, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Measures from the pixel centre in units of the radius. Pixel (24, 16) is about 0.53
            // out, so a is about 0.47 and the alpha is 55; the corners lie beyond 1 and clamp to
            // 0.
            const float dx = (x + 0.5f - n / 2.0f) / (n / 2.0f), dy = (y + 0.5f - n / 2.0f) / (n / 2.0f);
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            dot.pixel(x, y)[3] = static_cast<uint8_t>(a * a * 255);
        }
    Texture2D* t = Texture2D::createWithBitmap(std::move(dot), kKey);
    TextureCache::getInstance()->addTexture(t, kKey);
    return t;
}

Color4F clamp01(Color4F c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
}  // namespace

// Takes one number from Random as a seed; all later draws use the emitter's own generator.
ParticleSystem::ParticleSystem() : m_rng(static_cast<uint32_t>(Random::lookIntRange(0, 0x7fffffff))) {
    m_anchorPoint = {0.5f, 0.5f};
}

// The emission rate is still 0 here, so no particle appears until setEmissionRate() gets a
// positive value.
ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    auto* p = new ParticleSystem();
    p->init();
    p->autorelease();
    p->setTotalParticles(count);
    p->m_texture = defaultTexture();
    return p;
}

bool ParticleSystem::preload(const std::string& plistFile) {
    std::string full;
    return loadFile(plistFile, full) != nullptr;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    std::string full;
    const Plist* dict = loadFile(plistFile, full);
    if (!dict) return nullptr;
    auto* p = new ParticleSystem();
    p->init();
    p->autorelease();
    // Keeps the path up to and including the last slash: "fx/fire.plist" gives "fx/". With no
    // slash, npos + 1 wraps to 0 and the directory is empty.
    p->initWithPlist(*dict, full.substr(0, full.find_last_of('/') + 1));
    return p;
}

bool ParticleSystem::initWithPlist(const Plist& d, const std::string& directory) {
    auto num = [&](const char* key, double fallback = 0) { return static_cast<float>(d[key].asNumber(fallback)); };
    auto color = [&](const std::string& prefix) {
        return Color4F{num((prefix + "Red").c_str()), num((prefix + "Green").c_str()), num((prefix + "Blue").c_str()),
                       num((prefix + "Alpha").c_str())};
    };
    setTotalParticles(static_cast<int>(num("maxParticles")));
    m_duration = num("duration", DURATION_INFINITY);
    m_life = num("particleLifespan");
    m_lifeVar = num("particleLifespanVariance");
    // Needs the clamped total and the lifespan, so both are set above. 100 particles living 2
    // seconds give 50 per second, which keeps the list about full. A zero lifespan gives rate 0
    // and no emission.
    m_emissionRate = m_life > 0 ? static_cast<float>(m_total) / m_life : 0;
    m_angle = num("angle");
    m_angleVar = num("angleVariance");
    m_speed = num("speed");
    m_speedVar = num("speedVariance");
    m_gravity = {num("gravityx"), num("gravityy")};
    m_radialAccel = num("radialAcceleration");
    m_radialAccelVar = num("radialAccelVariance");
    m_tangentialAccel = num("tangentialAcceleration");
    m_tangentialAccelVar = num("tangentialAccelVariance");
    // "sourcePositionx/y" is where the editor had the emitter; the node's position places it in the game.
    m_posVar = {num("sourcePositionVariancex"), num("sourcePositionVariancey")};
    m_startColor = color("startColor");
    m_startColorVar = color("startColorVariance");
    m_endColor = color("finishColor");
    m_endColorVar = color("finishColorVariance");
    m_startSize = num("startParticleSize");
    m_startSizeVar = num("startParticleSizeVariance");
    m_endSize = num("finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    m_endSizeVar = num("finishParticleSizeVariance");
    m_startSpin = num("rotationStart");
    m_startSpinVar = num("rotationStartVariance");
    m_endSpin = num("rotationEnd");
    m_endSpinVar = num("rotationEndVariance");
    const int src = static_cast<int>(num("blendFuncSource", 770)), dst = static_cast<int>(num("blendFuncDestination", 771));
    // Source 770 or 1 with destination 1 is additive; every other pair, the fallback included, is
    // drawn as normal.
    m_blend = dst == 1 && (src == 770 || src == 1) ? BlendMode::Additive : BlendMode::Normal;
    // The clamp keeps the cast within the three enumerators, so 7 becomes GROUPED. Without the key
    // the current type stays.
    if (d.has("positionType")) m_positionType = static_cast<PositionType>(std::clamp(static_cast<int>(num("positionType")), 0, 2));

    const std::string file = d["textureFileName"].asString();
    Texture2D* t = nullptr;
    if (!file.empty()) {
        auto* cache = TextureCache::getInstance();
        // A texture beside the plist wins; otherwise the bare name is left to the cache to find.
        t = FileUtils::getInstance()->isFileExist(directory + file) ? cache->addImage(directory + file) : cache->addImage(file);
    }
    m_texture = t ? t : defaultTexture();
    return true;
}

void ParticleSystem::setTotalParticles(int n) {
    // A file asking for millions would only exhaust memory; no effect of the game needs this many.
    m_total = std::clamp(n, 0, kMaxParticles);
    // Reserving the full count now spares reallocation during emission. The emission rate is not
    // recomputed when the total changes.
    m_particles.reserve(static_cast<size_t>(m_total));
    if (m_particles.size() > static_cast<size_t>(m_total)) m_particles.resize(static_cast<size_t>(m_total));
}

float ParticleSystem::random11() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(m_rng); }

void ParticleSystem::onEnter() {
    TexturedNode::onEnter();
    scheduleUpdate();
}

void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0;
}

// Old particles are only marked as expired. They stay in the list, and still fill places in it,
// until the next update() drops them, which happens after that update's emission.
void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    for (Particle& p : m_particles) p.timeToLive = 0;
}

// Each property is its base value plus its variance times a fresh number from -1 to 1. The order
// of the draws is part of what a seed reproduces, so adding, removing or moving one changes every
// later particle.
void ParticleSystem::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.0f, m_life + m_lifeVar * random11());
    p.pos = {m_sourcePosition.x + m_posVar.x * random11(), m_sourcePosition.y + m_posVar.y * random11()};
    const Color4F start = clamp01({m_startColor.r + m_startColorVar.r * random11(),
                                   m_startColor.g + m_startColorVar.g * random11(),
                                   m_startColor.b + m_startColorVar.b * random11(),
                                   m_startColor.a + m_startColorVar.a * random11()});
    const Color4F end = clamp01({m_endColor.r + m_endColorVar.r * random11(), m_endColor.g + m_endColorVar.g * random11(),
                                 m_endColor.b + m_endColorVar.b * random11(), m_endColor.a + m_endColorVar.a * random11()});
    // A zero lifetime would divide by zero below, so the rates use 1 instead; such a particle is
    // dropped in the same update that emits it.
    const float life = p.timeToLive > 0 ? p.timeToLive : 1;
    p.color = start;
    // Change per second: alpha going from 1 to 0 over 2 seconds gives -0.5.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life, (end.a - start.a) / life};
    p.size = std::max(0.0f, m_startSize + m_startSizeVar * random11());
    if (m_endSize != START_SIZE_EQUAL_TO_END_SIZE)
        p.deltaSize = (std::max(0.0f, m_endSize + m_endSizeVar * random11()) - p.size) / life;
    p.rotation = m_startSpin + m_startSpinVar * random11();
    p.deltaRotation = (m_endSpin + m_endSpinVar * random11() - p.rotation) / life;
    // GROUPED needs no birth position, because draw() places it with the emitter's current
    // transform.
    if (m_positionType == PositionType::FREE)
        p.startPos = getNodeToWorldTransform().apply({0, 0});
    else if (m_positionType == PositionType::RELATIVE)
        p.startPos = m_position;
    const float a = (m_angle + m_angleVar * random11()) * kDegToRad;
    const float speed = m_speed + m_speedVar * random11();
    p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
    p.radialAccel = m_radialAccel + m_radialAccelVar * random11();
    p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * random11();
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (dt <= 0) return;
    if (m_active && m_emissionRate > 0) {
        // Seconds between two particles. At 50 per second this is 0.02, so a step of 0.05 emits
        // two and carries 0.01 over to the next step.
        const float rate = 1.0f / m_emissionRate;
        // Time spent with a full list is not saved up, so freed places do not cause a burst.
        if (m_particles.size() < static_cast<size_t>(m_total)) m_emitCounter += dt;
        while (m_particles.size() < static_cast<size_t>(m_total) && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        // Checked after emission, so the step that passes the duration still emits its particles.
        if (m_duration != DURATION_INFINITY && m_duration < m_elapsed) stopSystem();
    }
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which avoids shifting the list but changes its
            // order. The index stays put so that the moved particle is aged in this step too.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        // At the emitter's exact origin this is zero, so only gravity acts there. The tangential
        // direction is the radial one turned 90 degrees counter-clockwise.
        const Vec2 radial = p.pos.normalized();
        const Vec2 tangential(-radial.y, radial.x);
        const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + m_gravity;
        // Velocity changes before position and the new velocity is used: from rest, acceleration
        // -100 over 0.1 seconds gives speed -10 and a move of -1.
        p.dir += accel * dt;
        p.pos += p.dir * dt;
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt, p.color.b + p.deltaColor.b * dt,
                   p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    // An endless emitter gets here only after stopSystem(), since nothing else clears m_active.
    if (!m_active && m_particles.empty() && m_autoRemove && m_parent) {
        unscheduleUpdate();
        // Removed from inside its own update: stay alive until the frame is over.
        retain();
        autorelease();
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || m_particles.empty() || !m_texture || m_displayedOpacity == 0) return;
    // Particles in world space keep the emitter's current scale and rotation (the linear part).
    AffineTransform linear = world;
    linear.tx = linear.ty = 0;
    // world is the parent's transform times the node's own, so multiplying by the inverse of the
    // node's own leaves the parent's.
    AffineTransform parentWorld = world * getNodeToParentTransform().inverse();
    std::vector<Renderer::Vertex> v;
    std::vector<int> idx;
    v.reserve(m_particles.size() * 4);
    idx.reserve(m_particles.size() * 6);
    const Color3B tint = m_displayedColor;
    const float opacity = m_displayedOpacity / 255.0f;
    // Paired by index with the corners below: the lower edge takes v = 1 and the upper edge v = 0.
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Particle& p : m_particles) {
        Vec2 centre;
        switch (m_positionType) {
            // The birth point is already in world space, so moving the emitter leaves the particle
            // where it is.
            case PositionType::FREE: centre = p.startPos + linear.apply(p.pos); break;
            case PositionType::RELATIVE: centre = parentWorld.apply(p.startPos) + linear.apply(p.pos); break;
            case PositionType::GROUPED: centre = world.apply(p.pos); break;
        }
        const float h = p.size / 2;
        // The minus makes positive rotation clockwise with y up: at 90 degrees the upper right
        // corner moves to the lower right.
        const float rad = -p.rotation * kDegToRad;
        const float c = std::cos(rad), s = std::sin(rad);
        const Vec2 corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        // The node's colour scales red, green and blue, and its opacity scales alpha: 0.5 at
        // opacity 128 gives byte 64.
        const Color4B col{toByte(p.color.r * tint.r / 255.0f), toByte(p.color.g * tint.g / 255.0f),
                          toByte(p.color.b * tint.b / 255.0f), toByte(p.color.a * opacity)};
        const int base = static_cast<int>(v.size());
        for (int i = 0; i < 4; ++i) {
            const Vec2 k(corners[i].x * c - corners[i].y * s, corners[i].x * s + corners[i].y * c);
            v.push_back({centre + linear.apply(k), col, uv[i]});
        }
        // Two triangles share the quad's diagonal. The second particle starts at base 4 and adds
        // 4, 5, 6, 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
    }
    // The vertex and index arrays are locals, so these pointers are valid only during the call.
    r->drawTriangles(m_texture.get(), m_greyed, m_blend, v.data(), static_cast<int>(v.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

}  // namespace blib
