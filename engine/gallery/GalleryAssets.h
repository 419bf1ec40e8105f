#pragma once
#include <string>

namespace blib {

// Draws the gallery's own pictures in code and writes them as the game's formats: a texture-packer
// sheet ("g_sheet.plist", one frame stored rotated), a skeleton ("g_skel.json" + "g_skel.atlas"),
// particle files ("g_fx.plist", "g_burst.plist") and their images, into a folder of the caller's choice.
class GalleryAssets final {
public:
    // False when a file cannot be written.
    static bool writeAll(const std::string& directory);
    // Frame names in the sheet.
    static constexpr const char* BALL = "g_ball";
    static constexpr const char* PANEL = "g_panel";  // nine-slice, cap insets (16, 16, 16, 16)
    static constexpr const char* BUTTON = "g_button";
    static constexpr const char* BOX = "g_box";
    static constexpr const char* CHECK = "g_check";
    static constexpr const char* BAR = "g_bar";
    static constexpr const char* STAR = "g_star";
    static constexpr const char* ARROW = "g_arrow";  // stored rotated in the sheet
    static constexpr int ANIM_FRAMES = 6;              // "g_anim_0" … "g_anim_5"
};

}  // namespace blib
