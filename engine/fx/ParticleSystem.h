#pragma once
#include <random>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TexturedNode.h"

namespace blib {

class Plist;

// A particle emitter in gravity mode, set up from a particle .plist file (the common particle-designer
// keys) or by hand. It emits maxParticles / particleLifespan particles per second for `duration` seconds
// (−1: forever); each particle moves with its start speed and angle under gravity (with radial and
// tangential acceleration), and goes from its start to its end colour, size and spin over its life.
// Time comes only from the scheduler's dt; the randomness from a generator seeded by the engine's random
// helper when the system is made, so a run with a fixed seed repeats.
class ParticleSystem : public TexturedNode {
public:
    enum class PositionType {
        FREE,      // particles stay where they were emitted in the world
        RELATIVE,  // they follow the emitter's parent, not the emitter
        GROUPED,   // they follow the emitter
    };
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;

    // Null when the file cannot be read.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int count);
    // Reads and keeps a particle file for later create() calls; false when it cannot be read.
    static bool preload(const std::string& plistFile);

    void update(float dt) override;
    void draw(Renderer* renderer, const AffineTransform& world) override;
    void onEnter() override;

    void stopSystem();
    void resetSystem();
    bool isActive() const { return m_active; }
    size_t getParticleCount() const { return m_particles.size(); }
    void setAutoRemoveOnFinish(bool on) { m_autoRemove = on; }
    bool isAutoRemoveOnFinish() const { return m_autoRemove; }
    void setPositionType(PositionType t) { m_positionType = t; }
    PositionType getPositionType() const { return m_positionType; }

    void setTexture(Texture2D* texture) { m_texture = texture; }
    Texture2D* getTexture() const { return m_texture.get(); }
    void setTotalParticles(int n);
    int getTotalParticles() const { return m_total; }
    void setDuration(float d) { m_duration = d; }
    float getDuration() const { return m_duration; }
    void setEmissionRate(float r) { m_emissionRate = r; }
    float getEmissionRate() const { return m_emissionRate; }
    void setLife(float l) { m_life = l; }
    float getLife() const { return m_life; }
    void setLifeVar(float v) { m_lifeVar = v; }
    void setSpeed(float s) { m_speed = s; }
    float getSpeed() const { return m_speed; }
    void setSpeedVar(float v) { m_speedVar = v; }
    void setAngle(float a) { m_angle = a; }
    float getAngle() const { return m_angle; }
    void setAngleVar(float v) { m_angleVar = v; }
    void setGravity(const Vec2& g) { m_gravity = g; }
    const Vec2& getGravity() const { return m_gravity; }
    void setRadialAccel(float a) { m_radialAccel = a; }
    void setTangentialAccel(float a) { m_tangentialAccel = a; }
    void setSourcePosition(const Vec2& p) { m_sourcePosition = p; }
    void setPosVar(const Vec2& v) { m_posVar = v; }
    void setStartColor(const Color4F& c) { m_startColor = c; }
    const Color4F& getStartColor() const { return m_startColor; }
    void setStartColorVar(const Color4F& c) { m_startColorVar = c; }
    void setEndColor(const Color4F& c) { m_endColor = c; }
    const Color4F& getEndColor() const { return m_endColor; }
    void setEndColorVar(const Color4F& c) { m_endColorVar = c; }
    void setStartSize(float s) { m_startSize = s; }
    float getStartSize() const { return m_startSize; }
    void setStartSizeVar(float v) { m_startSizeVar = v; }
    void setEndSize(float s) { m_endSize = s; }
    float getEndSize() const { return m_endSize; }
    void setEndSizeVar(float v) { m_endSizeVar = v; }
    void setStartSpin(float s) { m_startSpin = s; }
    void setStartSpinVar(float v) { m_startSpinVar = v; }
    void setEndSpin(float s) { m_endSpin = s; }
    void setEndSpinVar(float v) { m_endSpinVar = v; }

protected:
    ParticleSystem();
    bool initWithPlist(const Plist& dict, const std::string& directory);
    void addParticle();
    float random11();

    struct Particle {
        Vec2 pos;         // from the emitter, node units
        Vec2 startPos;    // FREE: emitter's world origin at birth; RELATIVE: its position in the parent
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
    };
    std::vector<Particle> m_particles;

    RefPtr<Texture2D> m_texture;
    int m_total = 0;
    float m_duration = DURATION_INFINITY;
    float m_emissionRate = 0;
    float m_life = 1, m_lifeVar = 0;
    float m_speed = 0, m_speedVar = 0;
    float m_angle = 90, m_angleVar = 0;
    Vec2 m_gravity, m_sourcePosition, m_posVar;
    float m_radialAccel = 0, m_radialAccelVar = 0, m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    Color4F m_startColor, m_startColorVar{0, 0, 0, 0}, m_endColor, m_endColorVar{0, 0, 0, 0};
    float m_startSize = 0, m_startSizeVar = 0, m_endSize = START_SIZE_EQUAL_TO_END_SIZE, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    PositionType m_positionType = PositionType::FREE;

    bool m_active = true;
    bool m_autoRemove = false;
    float m_elapsed = 0;
    float m_emitCounter = 0;
    std::mt19937 m_rng;
};

}  // namespace blib
