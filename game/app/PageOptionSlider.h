#pragma once
#include "engine/core/Node.h"

namespace blib {
class LoadingBar;
class Sprite;
}  // namespace blib

// A volume slider of the options panel: a track, its yellow fill and a knob at the fill's end, 0 to 100. It only shows and measures;
// the panel, which claims every touch while it is shown, drags it.
class PageOptionSlider : public blib::Node {
public:
    static PageOptionSlider* create(unsigned percent);
    bool init() override;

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

    blib::Sprite* m_track = nullptr;
    blib::LoadingBar* m_fill = nullptr;
    blib::Sprite* m_knob = nullptr;
    unsigned m_percent = 100;
};
