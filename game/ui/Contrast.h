#pragma once
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

// High contrast on text panels: the panel's frame drawn dark, written words on it swapped for their
// light-lettered twins ("<frame>.hc" in the sheets), and labels in white with a black outline. A page
// that stays built between showings keeps the looks it changed, so that the setting can be turned off
// again while the game runs.
class Contrast final {
public:
    struct Twins;
    // What the panel frames are multiplied by: cream becomes a dark brown, the rim nearly black.
    static constexpr blib::Color3B kPanelTint{84, 72, 66};
    static constexpr blib::Color4B kInk{255, 255, 255, 255};
    static constexpr blib::Color4B kOutline{0, 0, 0, 255};
    static constexpr int kOutlineWidth = 3;
    // The words with a light twin: those drawn dark for a light panel, and the map's captions.
    static const std::vector<std::string>& twinnedWords();

    // Sets the looks of everything under `root` to `on`: from the ones it was built with to high contrast,
    // or back to what they were. A label or frame changed here keeps its own colours in the list until it
    // is put back.
    void set(blib::Node* root, bool on);
    bool isOn() const { return m_on; }
    // The frame to show for a word picture under the setting as it is now: its light twin or itself.
    static std::string word(const std::string& frame);
    // Only the word pictures under `root` to the setting `on`, for what is no panel (the map's captions).
    static void swapWords(blib::Node* root, bool on);
    // For pages built anew each time they show: high contrast applied once, when the setting is on.
    static void applyIfOn(blib::Node* root);

private:
    // Held as nodes so that pages need not include the label and sprite headers.
    struct LabelLook {
        blib::RefPtr<blib::Node> label;
        blib::Color4B text, outline;
        int width = 0;
    };
    // A panel frame, or a band laid on one.
    struct FrameLook {
        blib::RefPtr<blib::Node> frame;
        blib::Color3B color;
    };
    void visit(blib::Node* node, bool on, const Twins& words);
    void putBack();
    bool tinted(const blib::Node* node) const;
    bool m_on = false;
    std::vector<LabelLook> m_labels;
    std::vector<FrameLook> m_frames;
};
