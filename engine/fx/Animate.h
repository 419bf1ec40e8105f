#pragma once
#include "engine/core/Action.h"
#include "engine/core/RefPtr.h"
#include "engine/fx/Animation.h"

namespace blib {

// Plays an animation on a sprite: frame i shows from i·delay to (i+1)·delay; the last frame stays when
// the action ends (unless the animation restores the original frame).
class Animate final : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    Animation* getAnimation() const { return m_animation.get(); }

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    explicit Animate(Animation* a);
    RefPtr<Animation> m_animation;
    RefPtr<SpriteFrame> m_original;
    long m_shown = -1;
};

}  // namespace blib
