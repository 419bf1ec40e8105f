#pragma once
#include "engine/core/Scene.h"

// A small scene of the engine's own for scenario tests of input and timing (`blib --test-scene probe`):
// two full-screen touch listeners, the front one swallowing, and a node that moves for 0.5 s as the scene
// enters. Its "probe" dump key reports what each listener heard and when the move ended.
class ProbeScene final : public blib::Scene {
public:
    static ProbeScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

private:
    ProbeScene() = default;
    int m_frontTaps = 0;
    int m_backTaps = 0;
    long long m_moveStartFrame = -1;
    long long m_moveEndFrame = -1;
    blib::Node* m_mover = nullptr;
};
