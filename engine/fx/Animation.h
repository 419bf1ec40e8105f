#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace blib {

// A frame animation: sprite frames shown `delayPerUnit` seconds each, the whole run `loops` times.
class Animation final : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return m_frames; }
    void setDelayPerUnit(float d) { m_delay = d; }
    float getDelayPerUnit() const { return m_delay; }
    void setLoops(unsigned n) { m_loops = n; }
    unsigned getLoops() const { return m_loops; }
    // The sprite shows its earlier frame again when the animation stops.
    void setRestoreOriginalFrame(bool on) { m_restore = on; }
    bool getRestoreOriginalFrame() const { return m_restore; }
    float getDuration() const { return m_delay * static_cast<float>(m_frames.size() * m_loops); }

private:
    Animation() = default;
    std::vector<RefPtr<SpriteFrame>> m_frames;
    float m_delay = 0;
    unsigned m_loops = 1;
    bool m_restore = false;
};

}  // namespace blib
