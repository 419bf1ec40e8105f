#pragma once
#include <functional>

#include "engine/core/Node.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"

namespace blib {
class Button;
class CheckBox;
class LayerColor;
class Ref;
class Sprite;
class Touch;
}  // namespace blib
class PageOptionSlider;

// The options panel that fans out of the home map's options button: the music and sound switches, a
// volume slider beside each, and the way back to the start scene. At most one exists (s_instance); it is no registered page. While it
// is shown every touch on the window is the panel's: one that ends outside it folds it away.
class PageOption : public blib::Node {
public:
    static PageOption* create();
    bool init() override;
    void onEnter() override;

    // Plays the fold and calls `done` when the back button's fold has ended.
    void close(std::function<void()> done);
    static void destoryInstance();

    void onClickMusic(blib::Ref* sender);
    void onClickSound(blib::Ref* sender);
    void onClickBack(blib::Ref* sender);

    // What the options button does: make the panel when there is none, fold it when it is on this
    // button, otherwise put it on the button (at (0, 0), z-order 99).
    static void toggleOn(blib::Node* optionsButton);

    blib::Sprite* getBackground() const { return m_background; }
    blib::CheckBox* getMusicSwitch() const { return m_music; }
    blib::CheckBox* getSoundSwitch() const { return m_sound; }
    blib::Button* getBackButton() const { return m_back; }
    blib::LayerColor* getBlockLayer() const { return m_block; }
    PageOptionSlider* getMusicSlider() const { return m_musicLevel; }
    PageOptionSlider* getSoundSlider() const { return m_soundLevel; }

    static constexpr int kZOrder = 99;
    static PageOption* s_instance;

private:
    PageOption() = default;
    void syncSwitches();
    void addBlockLayer();
    void fold(blib::Node* control, const std::function<void()>& done);
    void addSliders();
    // A drag on a slider changes the level as it goes; its end stores the level (and lets the
    // effects' level be heard with a click).
    void drag(blib::Touch* touch);
    void endDrag(blib::Touch* touch);

    blib::Sprite* m_background = nullptr;
    blib::CheckBox* m_music = nullptr;
    blib::CheckBox* m_sound = nullptr;
    blib::Button* m_back = nullptr;
    blib::LayerColor* m_block = nullptr;
    PageOptionSlider* m_musicLevel = nullptr;
    PageOptionSlider* m_soundLevel = nullptr;
    PageOptionSlider* m_dragging = nullptr;  // the slider the touch down grabbed, until it lifts
    blib::Vec2 m_targets[3] = {{50, 270}, {205, 205}, {270, 50}};
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_touch;
};
