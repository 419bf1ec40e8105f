/*
 * Converts the window state to and from one line of text and keeps it in the key-value store;
 * load() passes what it reads through parse(), so out-of-range values give no state.
 */
#include "game/app/WindowMemory.h"

#include <cstdio>

#include "engine/platform/KeyValueStore.h"

std::string WindowMemory::format(const blib::WindowState& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %d", s.x, s.y, s.width, s.height, s.fullscreen ? 1 : 0);
    return text;
}

std::optional<blib::WindowState> WindowMemory::parse(const std::string& text) {
    blib::WindowState s;
    int fullscreen = -1;
    char rest = 0;
    // The trailing %c catches extra text: "10 20 800 600 1" converts 5 fields and passes, "10 20
    // 800 600 1 x" converts 6 and is refused, as is a short record.
    if (std::sscanf(text.c_str(), "%d %d %d %d %d %c", &s.x, &s.y, &s.width, &s.height, &fullscreen, &rest) != 5)
        return std::nullopt;
    // The sizes the command line accepts; positions far off any desktop are left to the view to refuse.
    if (s.width < 64 || s.height < 64 || s.width > 16384 || s.height > 16384) return std::nullopt;
    if (s.x < -65536 || s.x > 65536 || s.y < -65536 || s.y > 65536) return std::nullopt;
    if (fullscreen != 0 && fullscreen != 1) return std::nullopt;
    s.fullscreen = fullscreen == 1;
    return s;
}

std::optional<blib::WindowState> WindowMemory::load() {
    blib::Bytes value;
    if (!blib::KeyValueStore::getInstance()->get(kRecord, value)) return std::nullopt;
    return parse(std::string(value.begin(), value.end()));
}

void WindowMemory::save(const blib::WindowState& state) {
    const std::string text = format(state);
    // Stored without a terminating zero; load() rebuilds the string from the byte count.
    blib::KeyValueStore::getInstance()->set(kRecord, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
