#pragma once
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TexturedNode.h"

namespace blib {

// A line of text drawn with SDL2_ttf (anti-aliased, optionally outlined). The font is a .ttf file found
// through the search paths (or under "fonts/"), falling back to DejaVu Sans from the system. The text is
// rendered once per change; its content size is the rendered size, so callers can place it at once.
class Label : public TexturedNode {
public:
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    // `fontName` may be a file or a family name ("DejaVu Sans", "DejaVu Sans Bold"); empty is the default.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return m_textColor; }
    void enableOutline(const Color4B& color, int width);
    const Color4B& getOutlineColor() const { return m_outlineColor; }
    int getOutlineWidth() const { return m_outline; }
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    // The font file in use, after the fallbacks.
    const std::string& getFontPath() const { return m_fontPath; }

    void draw(Renderer* renderer, const AffineTransform& world) override;

protected:
    Label();
    void render();

    std::string m_text;
    std::string m_fontPath;
    float m_fontSize = 24;
    Color4B m_textColor{255, 255, 255, 255};
    Color4B m_outlineColor{0, 0, 0, 255};
    int m_outline = 0;
    RefPtr<Texture2D> m_texture;
};

}  // namespace blib
