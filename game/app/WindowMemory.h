#pragma once
#include <optional>
#include <string>

#include "engine/render/SdlView.h"

// The window's place, size and fullscreen state, kept in the save store from one launch to the next.
// The record is plain text ("x y width height fullscreen"): nothing in it is the player's progress, and
// a record that does not read back is ignored (the window then opens as on a first launch).
class WindowMemory final {
public:
    static constexpr const char* kRecord = "desktop_window";

    static std::string format(const blib::WindowState& state);
    static std::optional<blib::WindowState> parse(const std::string& text);

    // From the shared key-value store.
    static std::optional<blib::WindowState> load();
    static void save(const blib::WindowState& state);
};
