#pragma once
#include "engine/core/Scene.h"
#include "engine/core/EventListener.h"

namespace blib {
class Button;
class Ref;
class SkeletonAnimation;
class Sprite;
}  // namespace blib

// Sharing is offered only once a start page has been built (the share buttons read it).
extern bool s_useShared;

// The start page (PAGE_TAG 0): title, crab, start button, and the cloud transition into the home map.
class Start : public blib::Layer {
public:
    // An empty scene that opens the start page every time it has entered (also when the map goes back).
    static blib::Scene* scene();

    bool init() override;
    void onEnter() override;
    void onExit() override;

    void clickStart(blib::Ref* sender);
    void Enter();
    void clickAbout(blib::Ref* sender);
    void clickMoreGame(blib::Ref* sender);
    void clickClose(blib::KeyCode keyCode, void* event);

    blib::Button* getStartButton() const { return m_startButton; }
    blib::Sprite* getAboutPanel() const { return m_about; }

    // Completed loads of the cloud transition's textures; back to 0 each time all have arrived.
    static int s_loadedTextures;
    static const char* const kHomeTextures[12];

private:
    blib::SkeletonAnimation* m_title = nullptr;
    blib::Button* m_startButton = nullptr;
    blib::Sprite* m_about = nullptr;
};
