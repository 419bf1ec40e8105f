#include "engine/render/SdlRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/render/Texture2D.h"

namespace blib {
namespace {
SDL_BlendMode toSdl(BlendMode b) { return b == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

SDL_Color toSdl(Color4B c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) r = SDL_Rect{a.x, a.y, 0, 0};
    return r;
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, int frameWidth, int frameHeight)
    : m_renderer(renderer), m_width(frameWidth), m_height(frameHeight), m_design(static_cast<float>(frameWidth),
                                                                                 static_cast<float>(frameHeight)) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name) m_name = info.name;
    // The GL renderers keep their context current on this thread.
    if (m_name == "opengl" || m_name == "opengles2")
        m_glFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    makeFrameTarget();
    m_maskBlend = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                             SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    m_invertedMaskBlend = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    m_premultipliedBlend = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // The software renderer has targets but no custom blending: masks fall back to scissors there.
    if (m_frame) {
        SDL_Texture* probe = layerTexture(0);
        m_layersSupported = probe && SDL_SetTextureBlendMode(probe, m_maskBlend) == 0 &&
                            SDL_SetTextureBlendMode(probe, m_premultipliedBlend) == 0;
    }
}

SdlRenderer::~SdlRenderer() {
    Texture2D::forgetRenderer(m_renderer);
    for (SDL_Texture* t : m_layerPool) SDL_DestroyTexture(t);
    if (m_frame) SDL_DestroyTexture(m_frame);
    if (m_blurHalfway) SDL_DestroyTexture(m_blurHalfway);
    if (m_blur) SDL_DestroyTexture(m_blur);
}

void SdlRenderer::makeFrameTarget() {
    if (!SDL_RenderTargetSupported(m_renderer)) return;
    m_frame = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, m_width, m_height);
    if (!m_frame) return;
    SDL_SetTextureBlendMode(m_frame, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(m_frame, SDL_ScaleModeNearest);
}

void SdlRenderer::resizeFrame(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == m_width && height == m_height) return;
    flush();
    setTarget(nullptr);
    for (SDL_Texture* t : m_layerPool) SDL_DestroyTexture(t);
    m_layerPool.clear();
    m_layerStack.clear();
    for (SDL_Texture** t : {&m_frame, &m_blurHalfway, &m_blur}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
    m_width = width;
    m_height = height;
    makeFrameTarget();
    setDesignResolution(m_design);
    m_invalid = true;
}

void SdlRenderer::setWindowPlacement(const SDL_Rect& area, int outputWidth, int outputHeight) {
    m_placement = area;
    m_outputWidth = outputWidth;
    m_outputHeight = outputHeight;
    m_invalid = true;
}

SdlRenderer* SdlRenderer::from(Renderer* r) { return dynamic_cast<SdlRenderer*>(r); }

void SdlRenderer::setDesignResolution(Size design) {
    if (design.width <= 0 || design.height <= 0) return;
    m_design = design;
    m_scale = std::max(m_width / design.width, m_height / design.height);
    const Size visible(m_width / m_scale, m_height / m_scale);
    m_visibleOrigin = {(design.width - visible.width) / 2, (design.height - visible.height) / 2};
}

Vec2 SdlRenderer::designToPixel(Vec2 p) const {
    return {(p.x - m_visibleOrigin.x) * m_scale, m_height - (p.y - m_visibleOrigin.y) * m_scale};
}

Vec2 SdlRenderer::pixelToDesign(Vec2 px) const {
    return {px.x / m_scale + m_visibleOrigin.x, (m_height - px.y) / m_scale + m_visibleOrigin.y};
}

void SdlRenderer::mix(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    mix(uint64_t{bits});
}

void SdlRenderer::beginProbe() {
    m_probing = true;
    m_hash = 0xcbf29ce484222325ull;
    mix(uint64_t{m_clear.r} | uint64_t{m_clear.g} << 8 | uint64_t{m_clear.b} << 16 | uint64_t{m_clear.a} << 24);
    mix(m_scale);
    mix(m_visibleOrigin.x);
    mix(m_visibleOrigin.y);
    m_clipStack.clear();
    m_probeLayers = 0;
}

bool SdlRenderer::endProbe() {
    m_probing = false;
    m_clipStack.clear();
    const bool changed = m_invalid || m_hash != m_lastHash;
    m_lastHash = m_hash;
    m_invalid = false;
    return changed;
}

void SdlRenderer::beginFrame() {
    m_vertices.clear();
    m_indices.clear();
    m_batchTexture = nullptr;
    m_layerStack.clear();
    m_clipStack.clear();
    m_drawCalls = 0;
    setTarget(m_frame);
    SDL_SetRenderDrawColor(m_renderer, m_clear.r, m_clear.g, m_clear.b, m_clear.a);
    SDL_RenderClear(m_renderer);
}

void SdlRenderer::endFrame() {
    flush();
    while (!m_layerStack.empty()) popLayer();
    m_clipStack.clear();
    applyClip();
    m_lastDrawCalls = m_drawCalls;
    m_drawnSincePresent = true;
    ++m_framesDrawn;
}

void SdlRenderer::presentFrame(bool toWindow) {
    const bool drawn = m_drawnSincePresent;
    m_drawnSincePresent = false;
    if (!toWindow) {
        if (!drawn) return;
        SDL_RenderFlush(m_renderer);
        if (m_glFlush) m_glFlush();
        return;
    }
    // What is on screen is still the last frame drawn.
    if (!drawn && m_keepUnchanged) return;
    if (m_frame) {
        setTarget(nullptr);
        const bool placed = m_placement.w > 0 && m_placement.h > 0;
        if (placed && (m_placement.w < m_outputWidth || m_placement.h < m_outputHeight)) drawBorders();
        SDL_RenderCopy(m_renderer, m_frame, nullptr, placed ? &m_placement : nullptr);
    }
    SDL_RenderPresent(m_renderer);
}

// A border beside the frame shows the strip of the frame next to it, mirrored, so that the sky, the sea
// or the wood of the scene seem to go on; blurred and dimmed, so that nothing there looks like something
// to press.
void SdlRenderer::drawBorders() {
    auto shrunk = [this](SDL_Texture*& t, int divisor) {
        if (!t) {
            t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                  std::max(1, m_width / divisor), std::max(1, m_height / divisor));
            if (t) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            }
        }
        return t != nullptr;
    };
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (!shrunk(m_blurHalfway, 4) || !shrunk(m_blur, 16)) return;
    SDL_SetTextureScaleMode(m_frame, SDL_ScaleModeLinear);
    SDL_SetRenderTarget(m_renderer, m_blurHalfway);
    SDL_RenderCopy(m_renderer, m_frame, nullptr, nullptr);
    SDL_SetRenderTarget(m_renderer, m_blur);
    SDL_RenderCopy(m_renderer, m_blurHalfway, nullptr, nullptr);
    SDL_SetRenderTarget(m_renderer, nullptr);
    SDL_SetTextureScaleMode(m_frame, SDL_ScaleModeNearest);
    SDL_RenderSetClipRect(m_renderer, nullptr);

    int bw = 0, bh = 0;
    SDL_QueryTexture(m_blur, nullptr, nullptr, &bw, &bh);
    const SDL_Rect& a = m_placement;
    // Each border takes the strip of its own width next to it, but at most an eighth of the frame
    // (stretched beyond that), so that the middle of the scene never shows twice.
    auto strip = [](int border, int frame, int blurred) {
        return std::clamp(border * blurred / std::max(1, frame), 1, std::max(1, blurred / 8));
    };
    std::array<std::pair<SDL_Rect, SDL_Rect>, 2> parts;  // source in m_blur, destination in the window
    SDL_RendererFlip flip = SDL_FLIP_HORIZONTAL;
    if (a.w < m_outputWidth) {
        const int left = strip(a.x, a.w, bw), right = strip(m_outputWidth - a.x - a.w, a.w, bw);
        parts[0] = {{0, 0, left, bh}, {0, a.y, a.x, a.h}};
        parts[1] = {{bw - right, 0, right, bh}, {a.x + a.w, a.y, m_outputWidth - a.x - a.w, a.h}};
    } else {
        flip = SDL_FLIP_VERTICAL;
        const int top = strip(a.y, a.h, bh), bottom = strip(m_outputHeight - a.y - a.h, a.h, bh);
        parts[0] = {{0, 0, bw, top}, {a.x, 0, a.w, a.y}};
        parts[1] = {{0, bh - bottom, bw, bottom}, {a.x, a.y + a.h, a.w, m_outputHeight - a.y - a.h}};
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 96);
    for (const auto& [src, dst] : parts) {
        if (dst.w <= 0 || dst.h <= 0) continue;
        SDL_RenderCopyEx(m_renderer, m_blur, &src, &dst, 0, nullptr, flip);
        SDL_RenderFillRect(m_renderer, &dst);
    }
}

void SdlRenderer::setTarget(SDL_Texture* target) {
    SDL_SetRenderTarget(m_renderer, target);
    applyClip();
}

void SdlRenderer::applyClip() {
    if (m_clipStack.empty())
        SDL_RenderSetClipRect(m_renderer, nullptr);
    else
        SDL_RenderSetClipRect(m_renderer, &m_clipStack.back());
}

void SdlRenderer::flush() {
    if (m_indices.empty()) return;
    if (m_batchTexture)
        SDL_SetTextureBlendMode(m_batchTexture, m_batchBlend);
    else
        SDL_SetRenderDrawBlendMode(m_renderer, m_batchBlend);
    SDL_RenderGeometry(m_renderer, m_batchTexture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                       m_indices.data(), static_cast<int>(m_indices.size()));
    ++m_drawCalls;
    m_vertices.clear();
    m_indices.clear();
}

void SdlRenderer::drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices,
                                int vertexCount, const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    if (!m_clipStack.empty() && (m_clipStack.back().w <= 0 || m_clipStack.back().h <= 0)) return;
    SDL_Texture* tex = texture ? texture->sdlTexture(m_renderer, grey) : nullptr;
    if (texture && !tex) return;
    const SDL_BlendMode mode = toSdl(blend);
    if (m_probing) {
        mix(texture ? texture->serial() * 2 + (grey ? 1 : 0) : 0);
        mix(uint64_t{static_cast<uint32_t>(mode)} << 32 | static_cast<uint32_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            mix(v.pos.x);
            mix(v.pos.y);
            mix(v.uv.x);
            mix(v.uv.y);
            mix(uint64_t{v.color.r} | uint64_t{v.color.g} << 8 | uint64_t{v.color.b} << 16 |
                uint64_t{v.color.a} << 24);
        }
        for (int i = 0; i < indexCount; ++i) mix(static_cast<uint64_t>(static_cast<uint32_t>(indices[i])));
        return;
    }
    if (tex != m_batchTexture || mode != m_batchBlend) {
        flush();
        m_batchTexture = tex;
        m_batchBlend = mode;
    }
    const int base = static_cast<int>(m_vertices.size());
    for (int i = 0; i < vertexCount; ++i) {
        const Vec2 p = designToPixel(vertices[i].pos);
        m_vertices.push_back(SDL_Vertex{{p.x, p.y}, toSdl(vertices[i].color), {vertices[i].uv.x, vertices[i].uv.y}});
    }
    for (int i = 0; i < indexCount; ++i) m_indices.push_back(base + indices[i]);
}

void SdlRenderer::drawQuad(Texture2D* texture, bool grey, BlendMode blend, const Vec2 corners[4], const Vec2 uvs[4],
                           Color4B color) {
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = Vertex{corners[i], color, uvs ? uvs[i] : Vec2()};
    drawTriangles(texture, grey, blend, v, 4, kQuad, 6);
}

void SdlRenderer::fillQuad(const Vec2 corners[4], Color4B color) {
    drawQuad(nullptr, false, BlendMode::Normal, corners, nullptr, color);
}

void SdlRenderer::pushClipRect(const Rect& world) {
    flush();
    const Vec2 a = designToPixel(world.origin);
    const Vec2 b = designToPixel({world.getMaxX(), world.getMaxY()});
    const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x)));
    const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
    const int y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
    const int y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!m_clipStack.empty()) r = intersect(r, m_clipStack.back());
    m_clipStack.push_back(r);
    if (m_probing) {
        mix(uint64_t{0xc1});
        mix(static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32 | static_cast<uint32_t>(r.y));
        mix(static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32 | static_cast<uint32_t>(r.h));
        return;
    }
    applyClip();
}

void SdlRenderer::popClipRect() {
    flush();
    if (!m_clipStack.empty()) m_clipStack.pop_back();
    if (m_probing) {
        mix(uint64_t{0xc2});
        return;
    }
    applyClip();
}

SDL_Texture* SdlRenderer::layerTexture(size_t depth) {
    while (m_layerPool.size() <= depth) {
        SDL_Texture* t =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, m_width, m_height);
        if (!t) return nullptr;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        m_layerPool.push_back(t);
    }
    return m_layerPool[depth];
}

bool SdlRenderer::pushLayer() {
    if (!m_layersSupported) return false;
    if (m_probing) {
        mix(uint64_t{0x1a});
        ++m_probeLayers;
        return true;
    }
    SDL_Texture* t = layerTexture(m_layerStack.size());
    if (!t) return false;
    flush();
    m_layerStack.push_back(t);
    SDL_SetRenderTarget(m_renderer, t);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    if (m_clipStack.empty()) {
        SDL_RenderClear(m_renderer);
    } else {
        // Only the scissored part is ever composited back: clear just that (a clear ignores the scissor).
        applyClip();
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(m_renderer, &m_clipStack.back());
    }
    applyClip();
    return true;
}

void SdlRenderer::maskTopLayer(bool inverted) {
    if (m_probing) {
        if (m_probeLayers < 2) return;
        --m_probeLayers;
        mix(uint64_t{inverted ? 0x1cu : 0x1bu});
        return;
    }
    if (m_layerStack.size() < 2) return;
    flush();
    SDL_Texture* mask = m_layerStack.back();
    m_layerStack.pop_back();
    setTarget(m_layerStack.back());
    SDL_SetTextureBlendMode(mask, inverted ? m_invertedMaskBlend : m_maskBlend);
    SDL_RenderCopy(m_renderer, mask, nullptr, nullptr);
}

void SdlRenderer::popLayer() {
    if (m_probing) {
        if (m_probeLayers == 0) return;
        --m_probeLayers;
        mix(uint64_t{0x1d});
        return;
    }
    if (m_layerStack.empty()) return;
    flush();
    SDL_Texture* layer = m_layerStack.back();
    m_layerStack.pop_back();
    setTarget(m_layerStack.empty() ? m_frame : m_layerStack.back());
    // What was drawn into a transparent layer with ordinary blending is premultiplied by its coverage.
    SDL_SetTextureBlendMode(layer, m_premultipliedBlend);
    SDL_RenderCopy(m_renderer, layer, nullptr, nullptr);
}

bool SdlRenderer::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    flush();
    width = m_width;
    height = m_height;
    rgba.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    if (m_frame) SDL_SetRenderTarget(m_renderer, m_frame);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    const bool ok =
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), m_width * 4) == 0;
    setTarget(previous);
    return ok;
}

}  // namespace blib
