/*
 * Rasterises a string with SDL_ttf into a texture and draws it as a quad. Creation resolves the
 * font file and calls render() once; the setters store a value and call render() again, which also
 * updates the content size. Text and stroke colours are baked into the texture, while
 * vertexColor() and the grey flag are read at each draw. Open fonts are shared between labels
 * through a cache.
 */
#include "engine/render/Label.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <map>
#include <tuple>

#include "engine/platform/FileUtils.h"
#include "engine/render/SdlTextures.h"
#include "engine/core/Renderer.h"

namespace blib {
namespace {
constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu/";

// Maps an empty name and a few aliases to DejaVu files, then tries the name as given, under fonts/
// and in the system folder. The last resort is returned without checking that it exists.
std::string resolveFont(const std::string& name) {
    std::string file = name;
    if (file.empty() || file == "DejaVu Sans" || file == "Arial" || file == "sans") file = "DejaVuSans.ttf";
    if (file == "DejaVu Sans Bold" || file == "Arial Bold") file = "DejaVuSans-Bold.ttf";
    auto* fu = FileUtils::getInstance();
    for (const std::string& candidate : {file, "fonts/" + file}) {
        std::string full = fu->fullPathForFilename(candidate);
        if (!full.empty()) return full;
    }
    if (fu->isFileExist(std::string(kSystemFonts) + file)) return std::string(kSystemFonts) + file;
    return std::string(kSystemFonts) + "DejaVuSans.ttf";
}

// Open fonts by (file, point size, outline width), kept for the process and closed at its exit.
class FontCache final {
public:
    ~FontCache() {
        for (auto& [key, font] : m_fonts)
            if (font) TTF_CloseFont(font);
        // The library is shut down last, since the fonts must be closed while it is still up.
        if (TTF_WasInit()) TTF_Quit();
    }
    TTF_Font* open(const std::string& path, int size, int outline) {
        if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
        auto key = std::make_tuple(path, size, outline);
        if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(path.c_str(), size);
        if (f && outline > 0) TTF_SetFontOutline(f, outline);
        // A failed open is stored as null too, so a missing font is not tried again at each
        // render.
        m_fonts[key] = f;
        return f;
    }

private:
    std::map<std::tuple<std::string, int, int>, TTF_Font*> m_fonts;
};

TTF_Font* openFont(const std::string& path, int size, int outline) {
    static FontCache fonts;
    return fonts.open(path, size, outline);
}

// The caller owns the returned surface, which is null when the font cannot be opened or the fill
// cannot be rendered. If only the stroke fails, the plain text comes back.
SDL_Surface* renderLine(const std::string& path, int size, int outline, const std::string& text, Color4B fill,
                        Color4B stroke) {
    TTF_Font* font = openFont(path, size, 0);
    if (!font) return nullptr;
    SDL_Surface* inner = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{fill.r, fill.g, fill.b, fill.a});
    if (!inner || outline <= 0) return inner;
    // The outline is a setting of the font object, so the stroke uses its own cache entry; sharing
    // one would thicken the fill as well.
    TTF_Font* outer = openFont(path, size, outline);
    SDL_Surface* back =
        outer ? TTF_RenderUTF8_Blended(outer, text.c_str(), SDL_Color{stroke.r, stroke.g, stroke.b, stroke.a}) : nullptr;
    if (!back) return inner;
    SDL_SetSurfaceBlendMode(inner, SDL_BLENDMODE_BLEND);
    // The stroke picture is larger by the outline width on each side, so with an outline of 2 the
    // fill goes at (2, 2).
    SDL_Rect at{outline, outline, inner->w, inner->h};
    SDL_BlitSurface(inner, nullptr, back, &at);
    SDL_FreeSurface(inner);
    return back;
}
}  // namespace

Label::Label() { m_anchorPoint = {0.5f, 0.5f}; }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    auto* l = new Label();
    l->init();
    l->autorelease();
    l->m_fontPath = resolveFont(fontFile);
    l->m_fontSize = fontSize;
    l->m_text = text;
    l->render();
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize) {
    return createWithTTF(text, fontName, fontSize);
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    render();
}

void Label::setTextColor(const Color4B& color) {
    if (color == m_textColor) return;
    m_textColor = color;
    render();
}

void Label::enableOutline(const Color4B& color, int width) {
    m_outlineColor = color;
    m_outline = width < 0 ? 0 : width;
    render();
}

void Label::setFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    render();
}

void Label::render() {
    m_texture.reset();
    if (m_text.empty()) {
        setContentSize(Size());
        return;
    }
    // Rounds to a whole point size: 17.5 gives 18, and 0.3 gives 0, which the next line raises to
    // 1.
    const int size = static_cast<int>(m_fontSize + 0.5f);
    SDL_Surface* s = renderLine(m_fontPath, size > 0 ? size : 1, m_outline, m_text, m_textColor, m_outlineColor);
    m_texture = Texture2D::createWithBitmap(sdl::takeSurface(s));
    setContentSize(m_texture ? m_texture->getContentSize() : Size());
}

void Label::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || !m_texture || m_displayedOpacity == 0) return;
    const float w = m_contentSize.width, h = m_contentSize.height;
    const Vec2 corners[4] = {world.apply({0, 0}), world.apply({w, 0}), world.apply({w, h}), world.apply({0, h})};
    // v runs against y: the corners at y = 0 take v = 1 and those at y = h take v = 0.
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    r->drawQuad(m_texture.get(), m_greyed, m_blend, corners, uv, vertexColor());
}

}  // namespace blib
