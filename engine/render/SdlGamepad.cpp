/*
 * Turns SDL controller events into PadButton presses and releases passed to the caller's emit. A
 * device must be added before its input counts: m_pads holds the open controllers, and button or
 * axis events from other ids are consumed without effect. Buttons are forwarded directly, while
 * the left stick goes through m_axes, which remembers the held direction of each axis so that only
 * changes are emitted.
 */
#include "engine/render/SdlGamepad.h"

#include <SDL2/SDL.h>

#include <vector>

namespace blib {
namespace {
bool padButton(Uint8 b, PadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::BACK; return true;
        case SDL_CONTROLLER_BUTTON_GUIDE: out = PadButton::GUIDE; return true;
        case SDL_CONTROLLER_BUTTON_START: out = PadButton::START; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LEFT_SHOULDER; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RIGHT_SHOULDER; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DPAD_UP; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DPAD_DOWN; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DPAD_LEFT; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DPAD_RIGHT; return true;
        default: return false;
    }
}

// The stick direction an axis held at `dir` stands for.
PadButton stickButton(int axis, int dir) {
    // SDL's vertical axis grows downwards, so a negative value is up.
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) return dir < 0 ? PadButton::STICK_LEFT : PadButton::STICK_RIGHT;
    return dir < 0 ? PadButton::STICK_UP : PadButton::STICK_DOWN;
}
}  // namespace

SdlGamepad::~SdlGamepad() {
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad);
}

// Lets go of the directions this pad's stick still holds, since no further axis event will come to
// release them. erase returns the next iterator, so entries can be removed during the walk.
void SdlGamepad::release(int pad, const Emit& emit) {
    for (auto it = m_axes.begin(); it != m_axes.end();) {
        if (it->first.first == pad && it->second != 0) emit(stickButton(it->first.second, it->second), false);
        it = it->first.first == pad ? m_axes.erase(it) : std::next(it);
    }
}

bool SdlGamepad::handleEvent(const SDL_Event& e, const Emit& emit) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // cdevice.which is a device index here, an instance id in every other controller event.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // Pads are keyed by instance id because later events carry that id, not the device
                // index.
                const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (m_pads.count(id))
                    SDL_GameControllerClose(pad);  // SDL counts opens; one is enough
                else
                    m_pads[id] = pad;
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = m_pads.find(e.cdevice.which);
            if (it != m_pads.end()) {
                release(it->first, emit);
                SDL_GameControllerClose(it->second);
                m_pads.erase(it);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadButton b;
            if (m_pads.count(e.cbutton.which) && padButton(e.cbutton.button, b))
                emit(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = e.caxis.axis;
            // The right stick and the triggers end here too: they count as handled but emit
            // nothing.
            if (!m_pads.count(e.caxis.which) || (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY))
                return true;
            // The first motion on an axis creates its entry as 0, meaning nothing held.
            int& held = m_axes[{e.caxis.which, axis}];
            const int v = e.caxis.value;
            int now = held;
            // Two thresholds give the stick hysteresis: 17000 presses right, 12000 keeps it held
            // and 10000 releases it. Multiplying by held makes the same test work for negative
            // directions. A jump from 17000 to -20000 in one event goes straight from 1 to -1.
            if (held == 0 && (v >= kPressAt || v <= -kPressAt)) now = v > 0 ? 1 : -1;
            else if (held != 0 && (v * held < kReleaseBelow)) now = (v >= kPressAt || v <= -kPressAt) ? (v > 0 ? 1 : -1) : 0;
            if (now != held) {
                // The old direction is released before the new one is pressed, so a listener does
                // not see opposite directions held together on one axis.
                if (held != 0) emit(stickButton(axis, held), false);
                if (now != 0) emit(stickButton(axis, now), true);
                held = now;
            }
            return true;
        }
        // False tells the caller that the event was not a controller's and is still to be handled.
        default: return false;
    }
}

}  // namespace blib
