/*
 * Switches a page between its normal look and high contrast by walking its node tree. Labels,
 * colour layers and panel frames have their old look saved before they are recoloured, while word
 * pictures are swapped through a pair of tables that reverse each other and so need no saved
 * state. The saved lists also tell which nodes are already changed, which makes repeated calls
 * with the same setting harmless to the stored looks.
 */
#include "game/ui/Contrast.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/TextField.h"
#include "game/progress/Accessibility.h"

namespace {
constexpr const char* kPanels[] = {"dialog_1"};

// Each twinned word's picture and its twin, both ways, as the sheets hold them now.
}  // namespace

// Keyed by frame pointer: `light` leads from a dark picture to its twin, `dark` leads back.
struct Contrast::Twins {
    std::map<const blib::SpriteFrame*, blib::SpriteFrame*> light, dark;
};

namespace {
Contrast::Twins twins() {
    Contrast::Twins t;
    auto* cache = blib::SpriteFrameCache::getInstance();
    for (const std::string& name : Contrast::twinnedWords()) {
        blib::SpriteFrame* dark = cache->getSpriteFrameByName(name);
        blib::SpriteFrame* light = cache->getSpriteFrameByName(name + ".hc");
        // With either picture absent the pair is left out, and that word keeps the picture it has.
        if (!dark || !light) continue;
        t.light[dark] = light;
        t.dark[light] = dark;
    }
    return t;
}

bool isPanelFrame(const blib::SpriteFrame* frame) {
    if (!frame) return false;
    auto* cache = blib::SpriteFrameCache::getInstance();
    for (const char* name : kPanels)
        if (cache->getSpriteFrameByName(name) == frame) return true;
    return false;
}
}  // namespace

const std::vector<std::string>& Contrast::twinnedWords() {
    // Kept in step with the "hc" entries of the art manifest; GameResourcesTest checks every twin is there.
    static const std::vector<std::string> words = {
        "tt_coupon_1", "confirm_1",       "to_exit",      "to_item",     "to_dead_1",   "to_dead_2",
        "to_dead_3",   "to_left_save",    "to_left_collect", "to_left_clear", "to_unlock_1", "to_unlock_2",
        "to_unlock_3", "to_unlock_4",
        // Captions over the map's art.
        "ti_cdkey", "ti_friends", "tn_shop", "tn_sign",
    };
    return words;
}

void Contrast::set(blib::Node* root, bool on) {
    if (!root) return;
    // Saved looks go back before the walk; the walk with `on` false then only swaps the words
    // back.
    if (m_on && !on) putBack();
    m_on = on;
    // Walked every time: a page may have been given new words or labels since it was last shown.
    visit(root, on, twins());
}

std::string Contrast::word(const std::string& frame) {
    if (!Accessibility::highContrast()) return frame;
    const auto& words = twinnedWords();
    // With the setting on, "to_exit" becomes "to_exit.hc"; a name outside the list comes back
    // unchanged.
    return std::find(words.begin(), words.end(), frame) != words.end() ? frame + ".hc" : frame;
}

void Contrast::swapWords(blib::Node* root, bool on) {
    if (!root) return;
    const Twins words = twins();
    const auto& swap = on ? words.light : words.dark;
    std::function<void(blib::Node*)> visit = [&](blib::Node* node) {
        if (auto* sprite = dynamic_cast<blib::Sprite*>(node))
            if (auto it = swap.find(sprite->getSpriteFrame()); it != swap.end()) sprite->setSpriteFrame(it->second);
        for (blib::Node* child : node->getChildren()) visit(child);
    };
    visit(root);
}

void Contrast::applyIfOn(blib::Node* root) {
    // The saved looks die with `once`, so a page treated this way cannot be put back; it has to be
    // built again.
    if (!Accessibility::highContrast()) return;
    Contrast once;
    once.set(root, true);
}

void Contrast::putBack() {
    for (LabelLook& l : m_labels) {
        // The cast holds because visit() puts only labels into this list. The list's references
        // keep each node alive until here, even if it has left the page.
        auto* label = static_cast<blib::Label*>(l.label.get());
        label->setTextColor(l.text);
        label->enableOutline(l.outline, l.width);
    }
    m_labels.clear();
    for (FrameLook& f : m_frames) f.frame->setColor(f.color);
    m_frames.clear();
}

bool Contrast::tinted(const blib::Node* node) const {
    return std::any_of(m_frames.begin(), m_frames.end(), [node](const FrameLook& f) { return f.frame == node; });
}

void Contrast::visit(blib::Node* node, bool on, const Twins& words) {
    // A text field draws its own light box: its dark writing already stands out.
    if (dynamic_cast<blib::TextField*>(node)) return;
    if (auto* label = dynamic_cast<blib::Label*>(node)) {
        // Without this check a second pass would save the white ink as the label's own colour, and
        // putBack() would restore the wrong look.
        const bool seen = std::any_of(m_labels.begin(), m_labels.end(), [node](const LabelLook& l) { return l.label == node; });
        if (on && !seen) {
            m_labels.push_back({label, label->getTextColor(), label->getOutlineColor(), label->getOutlineWidth()});
            label->setTextColor(kInk);
            // An outline is never thinned: a width of 1 becomes 3, a width of 5 stays 5.
            label->enableOutline(kOutline, std::max(kOutlineWidth, label->getOutlineWidth()));
        }
    } else if (dynamic_cast<blib::LayerColor*>(node)) {
        // A faint band that sets rows apart: it darkens them instead of lighting them.
        if (on && !tinted(node)) {
            m_frames.push_back({node, node->getColor()});
            node->setColor(blib::Color3B::BLACK);
        }
    } else if (auto* sprite = dynamic_cast<blib::Sprite*>(node)) {
        const auto& swap = on ? words.light : words.dark;
        if (auto it = swap.find(sprite->getSpriteFrame()); it != swap.end()) {
            // The word swap runs in both directions, unlike the tint below, which is undone by
            // putBack().
            sprite->setSpriteFrame(it->second);
        } else if (on && isPanelFrame(sprite->getSpriteFrame()) && !tinted(node)) {
            m_frames.push_back({sprite, sprite->getColor()});
            sprite->setColor(kPanelTint);
        }
    }
    for (blib::Node* child : node->getChildren()) visit(child, on, words);
}
