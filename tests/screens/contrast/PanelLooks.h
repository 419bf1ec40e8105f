#pragma once
#include <string>

#include "engine/core/Node.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/TextField.h"
#include "game/ui/Contrast.h"

// What a page shows of the high-contrast looks, counted over its visible nodes.
struct PanelLooks {
    int panels = 0, darkPanels = 0;    // "dialog_1" frames, and those drawn in the dark tint
    int labels = 0, litLabels = 0;     // written labels, and those in white with a black outline
    int darkWords = 0, lightWords = 0;  // twinned word pictures as drawn for a light panel, and their twins
    std::string seen;                   // the words, for the failure message

    static PanelLooks of(const blib::Node* root) {
        PanelLooks looks;
        looks.add(root);
        return looks;
    }

private:
    void add(const blib::Node* node) {
        // A text field keeps its own light box and dark writing.
        if (!node || !node->isVisible() || dynamic_cast<const blib::TextField*>(node)) return;
        auto* cache = blib::SpriteFrameCache::getInstance();
        if (auto* label = dynamic_cast<const blib::Label*>(node)) {
            ++labels;
            litLabels += label->getTextColor() == Contrast::kInk && label->getOutlineColor() == Contrast::kOutline &&
                         label->getOutlineWidth() >= Contrast::kOutlineWidth;
        } else if (auto* sprite = dynamic_cast<const blib::Sprite*>(node)) {
            const blib::SpriteFrame* frame = sprite->getSpriteFrame();
            if (frame && frame == cache->getSpriteFrameByName("dialog_1")) {
                ++panels;
                darkPanels += sprite->getDisplayedColor() == Contrast::kPanelTint;
            }
            for (const std::string& word : Contrast::twinnedWords()) {
                if (frame && frame == cache->getSpriteFrameByName(word)) ++darkWords, seen += " " + word;
                if (frame && frame == cache->getSpriteFrameByName(word + ".hc")) ++lightWords, seen += " " + word + ".hc";
            }
        }
        for (const blib::Node* child : node->getChildren()) add(child);
    }
};
