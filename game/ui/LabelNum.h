#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

namespace blib {
class Sprite;
}

// The game's number label: a string of digits and a few symbols drawn from per-style sprite frames
// ("f1_0" …, "ff_dot" for the thousands separator). It redraws lazily, on the frame after a change, and
// keeps its glyph sprites for reuse so that a counter changing every frame creates sprites only when its
// text grows.
class LabelNum : public blib::Node {
public:
    static LabelNum* create(const std::string& text, uint8_t style = 0, bool withCommas = false);
    using blib::Node::init;
    bool init(const std::string& text, uint8_t style, bool withCommas);

    // Nothing happens when the text is the same.
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    uint8_t getStyle() const { return m_style; }
    // Extra room between glyphs; the layout follows on the next redraw.
    void setSpacing(float spacing);
    float getSpacing() const { return m_spacing; }
    void markLayoutDirty() { m_layoutDirty = true; }
    bool isDirty() const { return m_layoutDirty || m_contentDirty; }

    void updateContent();
    void update(float dt) override;
    void onEnter() override;

    // The glyph frame of one character in `style`; empty for a character without a glyph.
    static std::string glyphFrameName(uint8_t style, char c);
    // "1234567" → "1,234,567".
    static std::string withThousandsSeparators(const std::string& text);
    // The glyph sprites made so far, shown or not.
    const std::vector<blib::RefPtr<blib::Sprite>>& getGlyphs() const { return m_glyphs; }

protected:
    LabelNum() = default;

private:
    std::string m_text;
    uint8_t m_style = 0;
    float m_spacing = 0;
    bool m_layoutDirty = false;
    bool m_contentDirty = false;
    std::vector<blib::RefPtr<blib::Sprite>> m_glyphs;
};
