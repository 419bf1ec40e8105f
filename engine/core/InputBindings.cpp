/*
 * Turns controller buttons into keys through one process-wide table, and keys into script names
 * and back through a fixed list. The table starts empty, so no button gives a key until
 * setPadKeys() has filled it. Both name lookups walk the list from the front and stop at the first
 * match.
 */
#include "engine/core/InputBindings.h"

#include <utility>
#include <vector>

namespace blib {
namespace {
std::map<PadButton, KeyCode>& table() {
    static std::map<PadButton, KeyCode> t;
    return t;
}

const std::vector<std::pair<KeyCode, const char*>>& names() {
    static const std::vector<std::pair<KeyCode, const char*>> n = [] {
        std::vector<std::pair<KeyCode, const char*>> v{
            {KeyCode::BACK, "back"},       {KeyCode::ESCAPE, "escape"},   {KeyCode::SPACE, "space"},
            {KeyCode::ENTER, "enter"},     {KeyCode::MENU, "menu"},       {KeyCode::BACKSPACE, "backspace"},
            {KeyCode::TAB, "tab"},         {KeyCode::LEFT, "left"},       {KeyCode::RIGHT, "right"},
            {KeyCode::UP, "up"},           {KeyCode::DOWN, "down"},       {KeyCode::PAGE_UP, "pageup"},
            {KeyCode::PAGE_DOWN, "pagedown"}, {KeyCode::F11, "f11"},      {KeyCode::SHIFT, "shift"}};
        static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                        "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
        // Counts up from KeyCode::A, so the enum must keep its letters in one unbroken
        // alphabetical run: i = 2 pairs A + 2 with "c".
        for (int i = 0; i < 26; ++i) v.emplace_back(static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i), letters[i]);
        static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        // The digits rely on the same kind of run, starting at NUM_0.
        for (int i = 0; i < 10; ++i)
            v.emplace_back(static_cast<KeyCode>(static_cast<int>(KeyCode::NUM_0) + i), digits[i]);
        return v;
    }();
    return n;
}
}  // namespace

// Replaces the whole table; a button missing from t loses its former key.
void InputBindings::setPadKeys(std::map<PadButton, KeyCode> t) { table() = std::move(t); }

KeyCode InputBindings::keyForPad(PadButton button) {
    auto it = table().find(button);
    return it == table().end() ? KeyCode::NONE : it->second;
}

// Refers to the live table, so the contents change under the caller at the next setPadKeys().
const std::map<PadButton, KeyCode>& InputBindings::padKeys() { return table(); }

std::string InputBindings::keyName(KeyCode key) {
    for (const auto& [k, name] : names())
        if (k == key) return name;
    return "";
}

// The match is exact and case-sensitive: "a" gives KeyCode::A, "A" gives KeyCode::NONE.
KeyCode InputBindings::keyFromName(const std::string& name) {
    for (const auto& [k, n] : names())
        if (name == n) return k;
    return KeyCode::NONE;
}

std::string InputBindings::padName(PadButton button) {
    switch (button) {
        case PadButton::A: return "A";
        case PadButton::B: return "B";
        case PadButton::X: return "X";
        case PadButton::Y: return "Y";
        case PadButton::BACK: return "Back";
        case PadButton::GUIDE: return "Guide";
        case PadButton::START: return "Start";
        case PadButton::LEFT_SHOULDER: return "LB";
        case PadButton::RIGHT_SHOULDER: return "RB";
        case PadButton::DPAD_UP: return "D-pad up";
        case PadButton::DPAD_DOWN: return "D-pad down";
        case PadButton::DPAD_LEFT: return "D-pad left";
        case PadButton::DPAD_RIGHT: return "D-pad right";
        case PadButton::STICK_LEFT: return "Stick left";
        case PadButton::STICK_RIGHT: return "Stick right";
        case PadButton::STICK_UP: return "Stick up";
        case PadButton::STICK_DOWN: return "Stick down";
    }
    // Reached by a value that matches none of the enumerators, such as a cast integer.
    return "?";
}

}  // namespace blib
