#pragma once
#include <map>
#include <string>

#include "engine/core/Event.h"

namespace blib {

// The buttons of a game controller in the standard layout (SDL's game controller names), and the left
// stick's four directions, each pushed past its dead zone.
enum class PadButton {
    A, B, X, Y,
    BACK, GUIDE, START,
    LEFT_SHOULDER, RIGHT_SHOULDER,
    DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT,
    STICK_LEFT, STICK_RIGHT, STICK_UP, STICK_DOWN,
};

// What a controller's buttons mean: each bound button is heard as the key it is bound to, so that the game
// listens for keys only. The game sets the table from its own bindings; a button it does not bind is
// ignored. Key names are the ones scripts use ("left", "pageup", "a", "1").
class InputBindings final {
public:
    static void setPadKeys(std::map<PadButton, KeyCode> table);
    // KeyCode::NONE for an unbound button.
    static KeyCode keyForPad(PadButton button);
    static const std::map<PadButton, KeyCode>& padKeys();

    // "" for KeyCode::NONE.
    static std::string keyName(KeyCode key);
    // KeyCode::NONE for a name no key has.
    static KeyCode keyFromName(const std::string& name);
    static std::string padName(PadButton button);
};

}  // namespace blib
