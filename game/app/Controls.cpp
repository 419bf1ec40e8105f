/*
 * Holds the bindings as one static table and answers key questions from it. Controller buttons
 * take a second path: install gives the engine a map from button to key, so a press is then judged
 * by the same key rows. The two tables are written separately and have to be changed together.
 */
#include "game/app/Controls.h"

#include <algorithm>

using blib::KeyCode;
using blib::PadButton;
using Action = Controls::Action;

// Built on the first call and shared afterwards. The display texts are separate from the key and
// button lists, so a changed binding needs both edited. One key may serve a level row and a page
// row, as TAB does for SWAP and FOCUS.
const std::vector<Controls::Binding>& Controls::table() {
    static const std::vector<Binding> t{
        {Action::AIM_LEFT, true, "Turn left", {KeyCode::LEFT}, {PadButton::DPAD_LEFT, PadButton::STICK_LEFT}, "Left", "D-pad, stick"},
        {Action::AIM_RIGHT, true, "Turn right", {KeyCode::RIGHT}, {PadButton::DPAD_RIGHT, PadButton::STICK_RIGHT}, "Right", "D-pad, stick"},
        {Action::FINE, true, "Fine steps while held", {KeyCode::SHIFT}, {PadButton::LEFT_SHOULDER}, "Shift", "LB"},
        {Action::FIRE, true, "Fire", {KeyCode::SPACE, KeyCode::UP}, {PadButton::A, PadButton::DPAD_UP}, "Space, Up", "A, D-pad up"},
        {Action::SWAP, true, "Swap the next bubble", {KeyCode::TAB, KeyCode::DOWN}, {PadButton::X, PadButton::DPAD_DOWN}, "Tab, Down", "X, D-pad down"},
        {Action::PAUSE, true, "Pause", {KeyCode::P, KeyCode::BACK}, {PadButton::START, PadButton::B}, "P, Esc", "Start, B"},
        {Action::ITEM, true, "Use an item",
         {KeyCode::NUM_1, KeyCode::NUM_2, KeyCode::NUM_3, KeyCode::NUM_4, KeyCode::NUM_5, KeyCode::NUM_6}, {}, "1 to 6", ""},
        {Action::BACK, false, "Back, close a dialog", {KeyCode::BACK}, {PadButton::B, PadButton::BACK}, "Esc", "B, Back"},
        {Action::PRESS, false, "Press a button", {KeyCode::ENTER, KeyCode::SPACE}, {PadButton::A}, "Enter, Space", "A"},
        {Action::FOCUS, false, "Move the focus",
         {KeyCode::TAB, KeyCode::LEFT, KeyCode::RIGHT, KeyCode::UP, KeyCode::DOWN},
         {PadButton::X, PadButton::DPAD_LEFT, PadButton::DPAD_RIGHT, PadButton::DPAD_UP, PadButton::DPAD_DOWN,
          PadButton::STICK_LEFT, PadButton::STICK_RIGHT},
         "Arrows, Tab", "D-pad, stick, X"},
        {Action::SCROLL, false, "Scroll the map, wheel", {KeyCode::PAGE_UP, KeyCode::PAGE_DOWN}, {}, "PgUp, PgDn", ""},
        // Alt+Enter is heard as F11.
        {Action::FULLSCREEN, false, "Fullscreen, Alt+Enter", {KeyCode::F11}, {}, "F11", ""},
    };
    return t;
}

// Only the first row with the action is looked at, so an action needs all its keys in one row.
// inLevel is not considered: BACK matches both PAUSE and BACK, and the caller has to ask for the
// action that fits the place.
bool Controls::is(Action action, KeyCode key) {
    for (const Binding& b : table())
        if (b.action == action) return std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end();
    return false;
}

// A is heard as SPACE because SPACE is in both the FIRE and PRESS rows; ENTER would press buttons
// but not fire. X as TAB likewise covers SWAP and FOCUS.
const std::map<PadButton, KeyCode>& Controls::padKeys() {
    // One key per button, chosen so that the button does in each place what the table says there.
    static const std::map<PadButton, KeyCode> keys{
        {PadButton::A, KeyCode::SPACE},          {PadButton::B, KeyCode::BACK},
        {PadButton::X, KeyCode::TAB},            {PadButton::BACK, KeyCode::BACK},
        {PadButton::START, KeyCode::P},          {PadButton::LEFT_SHOULDER, KeyCode::SHIFT},
        {PadButton::DPAD_LEFT, KeyCode::LEFT},   {PadButton::DPAD_RIGHT, KeyCode::RIGHT},
        {PadButton::DPAD_UP, KeyCode::UP},       {PadButton::DPAD_DOWN, KeyCode::DOWN},
        {PadButton::STICK_LEFT, KeyCode::LEFT},  {PadButton::STICK_RIGHT, KeyCode::RIGHT},
    };
    return keys;
}

void Controls::install() { blib::InputBindings::setPadKeys(padKeys()); }

// Relies on the codes NUM_0 to NUM_6 being consecutive. NUM_3 gives 3, while NUM_0 and keys
// outside the range give 0, which means no item.
int Controls::itemForKey(KeyCode key) {
    const int n = static_cast<int>(key) - static_cast<int>(KeyCode::NUM_0);
    return n >= 1 && n <= 6 ? n : 0;
}
