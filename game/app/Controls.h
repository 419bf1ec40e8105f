#pragma once
#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/InputBindings.h"

// The game's bindings table: what each key and controller button does, in a level and on the pages. The
// key handlers decide by it, the controller's buttons are heard as the keys this table gives them, and the
// controls panel shows it.
class Controls final {
public:
    enum class Action {
        AIM_LEFT, AIM_RIGHT, FINE, FIRE, SWAP, PAUSE, ITEM,  // in a level
        BACK, PRESS, FOCUS, SCROLL,                          // on the pages
        FULLSCREEN,                                          // anywhere (the desktop's window)
    };
    struct Binding {
        Action action;
        bool inLevel;         // a level's binding; otherwise the pages'
        const char* what;     // what the panel says it does
        std::vector<blib::KeyCode> keys;
        std::vector<blib::PadButton> pads;
        const char* keysText;  // how the panel writes the keys and the buttons
        const char* padsText;
    };

    static const std::vector<Binding>& table();
    // Whether `key` is one of the action's keys.
    static bool is(Action action, blib::KeyCode key);
    // The key each controller button is heard as (every button the table lists, and only those).
    static const std::map<blib::PadButton, blib::KeyCode>& padKeys();
    // Hands padKeys() to the engine's input.
    static void install();
    // 1 to 6 for the digit keys of the six items, else 0.
    static int itemForKey(blib::KeyCode key);
};
