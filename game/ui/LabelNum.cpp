/*
 * Draws a string as a row of sprites, one for each character, in cells as wide as the first glyph.
 * Setters only raise dirty flags; update(), scheduled on entering, then calls updateContent(),
 * which first hands out frames and then sizes the label and places the glyphs. init() does this at
 * once, so a new label has its size before its first frame.
 */
#include "game/ui/LabelNum.h"

#include <array>
#include <cstdint>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"

namespace {
// Indexed by style, and not one to one: style 0 gives "f1_", styles 5 and 6 both give "f6_", and
// styles 4 and 8 both give "f0_".
constexpr std::array<const char*, 9> kPrefixes = {"f1_", "f2_", "f3_", "f4_", "f0_",
                                                  "f6_", "f6_", "f8_", "f0_"};
// Separators sit on the digits' baseline rather than at their middle.
constexpr float kBaselineY = 10.0f;
}  // namespace

LabelNum* LabelNum::create(const std::string& text, uint8_t style, bool withCommas) {
    auto* label = new LabelNum();
    label->init(text, style, withCommas);
    label->autorelease();
    return label;
}

bool LabelNum::init(const std::string& text, uint8_t style, bool withCommas) {
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    m_style = style;
    m_text = withCommas ? withThousandsSeparators(text) : text;
    m_layoutDirty = m_contentDirty = true;
    updateContent();
    return true;
}

std::string LabelNum::withThousandsSeparators(const std::string& text) {
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in where the characters left are a multiple of three: for "1234567" before
        // index 1 (6 left) and index 4 (3 left). The test on i keeps "123" from starting with one.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += text[i];
    }
    return out;
}

std::string LabelNum::glyphFrameName(uint8_t style, char c) {
    // The comma has one frame for all styles, so it is settled before the style is checked against
    // the table.
    if (c == ',') return "ff_dot";
    if (style >= kPrefixes.size()) return "";
    const std::string prefix = kPrefixes[style];
    if (c >= '0' && c <= '9') return prefix + c;
    switch (c) {
        case '*':
            return prefix + "mul";
        case '+':
            return prefix + "add";
        case '-':
            return prefix + "sub";
        case '.':
            return prefix + "dot";
        case '/':
            return prefix + "slash";
        case ':':
            return prefix + "colon";
        default:
            return "";
    }
}

void LabelNum::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    m_layoutDirty = m_contentDirty = true;
}

void LabelNum::setSpacing(float spacing) {
    m_spacing = spacing;
    m_layoutDirty = true;
}

void LabelNum::onEnter() {
    blib::Node::onEnter();
    scheduleUpdate();
}

// An emptied text redraws too: skipping it would leave the old number on screen.
void LabelNum::update(float) {
    if (isDirty()) updateContent();
}

void LabelNum::updateContent() {
    auto* cache = blib::SpriteFrameCache::getInstance();
    const size_t n = m_text.size();
    if (m_contentDirty) {
        for (size_t i = 0; i < n; ++i) {
            const std::string name = glyphFrameName(m_style, m_text[i]);
            blib::SpriteFrame* frame = name.empty() ? nullptr : cache->getSpriteFrameByName(name);
            blib::Sprite* glyph;
            // m_glyphs[i] belongs to character i. Sprites left from a longer text are taken up
            // again here before new ones are made.
            if (i < m_glyphs.size()) {
                glyph = m_glyphs[i].get();
                glyph->setSpriteFrame(frame);
                glyph->setVisible(true);
            } else {
                glyph = frame ? blib::Sprite::createWithSpriteFrame(frame) : blib::Sprite::create();
                m_glyphs.emplace_back(glyph);
            }
            // A character without a frame still takes up a cell; its size is cleared so that a
            // reused sprite does not keep that of its former glyph.
            if (!frame) glyph->setContentSize({});
            glyph->setUserData(
                reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<unsigned char>(m_text[i]))));
        }
        // Sprites beyond the text leave the label, but their references stay in m_glyphs, so they
        // live on for a longer text.
        for (size_t i = n; i < m_glyphs.size(); ++i) {
            blib::Sprite* glyph = m_glyphs[i].get();
            if (glyph->getParent()) glyph->removeFromParentAndCleanup(true);
            glyph->setVisible(false);
        }
    }
    if (m_layoutDirty) {
        const blib::Size first = n > 0 ? m_glyphs[0]->getContentSize() : blib::Size();
        const float w = first.width, h = first.height;
        // Spacing goes between cells and not after the last: three characters 20 wide with spacing
        // 2 give 22 * 3 - 2 = 64, with positions 10, 32 and 54.
        const float width = n > 0 ? (w + m_spacing) * static_cast<float>(n) - m_spacing : 0.0f;
        setContentSize({width, h});
        for (size_t i = 0; i < n; ++i) {
            blib::Sprite* glyph = m_glyphs[i].get();
            const char c = m_text[i];
            const float y = (c == ',' || c == '.') ? kBaselineY : h / 2;
            glyph->setPosition(w / 2 + static_cast<float>(i) * (w + m_spacing), y);
            if (!glyph->getParent()) addChild(glyph);
        }
    }
    m_layoutDirty = m_contentDirty = false;
}
