#pragma once
#include <functional>
#include <map>
#include <utility>

#include "engine/core/InputBindings.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace blib {

// Game controllers through SDL's game controller API: each one plugged in (at start or later) is opened,
// each one pulled out is closed, and their buttons and the left stick become PadButton presses and
// releases. A stick direction is pressed past half its travel and released below a third of it, so that a
// stick resting near the edge of its dead zone does not chatter.
class SdlGamepad final {
public:
    using Emit = std::function<void(PadButton button, bool pressed)>;
    SdlGamepad() = default;
    ~SdlGamepad();
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    // True when the event was a controller's (handled here).
    bool handleEvent(const SDL_Event& event, const Emit& emit);
    size_t count() const { return m_pads.size(); }

    static constexpr int kPressAt = 16384;    // of 32767
    static constexpr int kReleaseBelow = 10923;

private:
    void release(int pad, const Emit& emit);
    std::map<int, SDL_GameController*> m_pads;  // by joystick instance id
    // Per pad and axis: -1, 0 or 1, the direction held.
    std::map<std::pair<int, int>, int> m_axes;
};

}  // namespace blib
