#pragma once
#include <functional>

#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

namespace blib {
class LoadingBar;
class Sprite;
}  // namespace blib

// A volume slider: a track, its yellow fill and a knob at the fill's end, 0 to 100. On the options panel,
// which claims every touch while it is shown, it only shows and measures and the panel drags it; on a
// page with buttons (the pause page) it drags itself.
class PageOptionSlider : public blib::Node {
public:
    // `released` is false while the finger moves and true once, when it lets go.
    using Changed = std::function<void(unsigned percent, bool released)>;
    static PageOptionSlider* create(unsigned percent);
    bool init() override;
    // Takes the touches that begin on it (before the page under it) and reports each value they set.
    void dragsItself(Changed changed);
    void onEnter() override;

    void setPercent(unsigned percent);
    unsigned getPercent() const { return m_percent; }
    // Whether a touch at `world` grabs the slider: its track and a finger's margin around it.
    bool grabs(const blib::Vec2& world) const;
    // The value under `world`, by its distance along the track (clamped to the ends).
    unsigned percentAt(const blib::Vec2& world) const;

private:
    PageOptionSlider() = default;
    // Where the fill runs, in the slider's own units.
    float fillLeft() const;
    float fillWidth() const;
    void listen();

    blib::Sprite* m_track = nullptr;
    blib::LoadingBar* m_fill = nullptr;
    blib::Sprite* m_knob = nullptr;
    unsigned m_percent = 100;
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_touch;
};
