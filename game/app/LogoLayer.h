#pragma once
#include "engine/render/LayerColor.h"

namespace blib {
class Scene;
class Sprite;
}

// The first scene: the game's logo (and, in one distribution, the store's) for about two seconds, then
// the start scene.
class LogoLayer final : public blib::LayerColor {
public:
    static blib::Scene* scene();
    static LogoLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    // Shows the store logo only when the app's "logo_type" is "1".
    void updateSdkIcon();

private:
    LogoLayer() = default;
    blib::Sprite* m_storeLogo = nullptr;
    bool m_leaving = false;
};
