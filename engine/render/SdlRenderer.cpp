#include "engine/render/SdlRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/render/SdlTextures.h"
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

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    SDL_UnionRect(&a, &b, &r);
    return r;
}

long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }

// The pixels a span of pixel coordinates may reach, a pixel wider on every side.
SDL_Rect spanToRect(float x0, float y0, float x1, float y1) {
    const float lo = -1e6f, hi = 1e6f;
    const int l = static_cast<int>(std::floor(std::clamp(x0, lo, hi))) - 1;
    const int t = static_cast<int>(std::floor(std::clamp(y0, lo, hi))) - 1;
    const int r = static_cast<int>(std::ceil(std::clamp(x1, lo, hi))) + 1;
    const int b = static_cast<int>(std::ceil(std::clamp(y1, lo, hi))) + 1;
    return SDL_Rect{l, t, r - l, b - t};
}

// Rectangles closer than this many pixels are redrawn as one: each rectangle is a pass over the frame's
// commands, and two passes over neighbouring pixels cost more than one over the gap between them.
constexpr int kMergeGap = 16;
// More rectangles than this are merged (the pair whose union grows least first).
constexpr size_t kMaxRects = 6;

bool near(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x - kMergeGap < b.x + b.w && b.x - kMergeGap < a.x + a.w && a.y - kMergeGap < b.y + b.h &&
           b.y - kMergeGap < a.y + a.h;
}

void addDirtyRect(std::vector<SDL_Rect>& rects, SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    // Merging can bring the union near others: keep merging until it stands alone.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            if (near(rects[i], r)) {
                r = unite(rects[i], r);
                rects.erase(rects.begin() + static_cast<long>(i));
                merged = true;
                break;
            }
    }
    rects.push_back(r);
    while (rects.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        long best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const long growth = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (best < 0 || growth < best) best = growth, bi = i, bj = j;
            }
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<long>(bj));
    }
}

// Past this share of the frame one full pass is cheaper than several partial ones.
bool worthPartialRedraw(const std::vector<SDL_Rect>& rects, int width, int height) {
    long sum = 0;
    for (const SDL_Rect& r : rects) sum += area(r);
    return sum * 10 < static_cast<long>(width) * height * 6;
}

// FNV-1a over 64-bit words, with a fold so that nearby words do not cancel.
struct Hash {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(uint64_t word) {
        value = (value ^ word) * 0x100000001b3ull;
        value ^= value >> 29;
    }
    void add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(uint64_t{bits});
    }
    void add(const SDL_Rect& r) {
        add(static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32 | static_cast<uint32_t>(r.y));
        add(static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32 | static_cast<uint32_t>(r.h));
    }
};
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
    sdl::forgetRenderer(m_renderer);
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
    setTarget(nullptr);
    for (SDL_Texture* t : m_layerPool) SDL_DestroyTexture(t);
    m_layerPool.clear();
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

void SdlRenderer::beginFrame() {
    m_vertices.clear();
    m_indices.clear();
    m_commands.clear();
    m_records.clear();
    m_clipStack.clear();
    m_recordedLayers = 0;
    m_ambientDepth = 0;
    m_recorded = true;
}

void SdlRenderer::endFrame() {
    while (m_recordedLayers > 0) popLayer();
    if (!m_keepUnchanged) {
        m_change = FrameChange::Some;
        m_dirty.clear();
        showRecordedFrame();
        return;
    }
    compareWithShown();
}

uint64_t SdlRenderer::frameKey() const {
    Hash h;
    h.add(uint64_t{m_clear.r} | uint64_t{m_clear.g} << 8 | uint64_t{m_clear.b} << 16 | uint64_t{m_clear.a} << 24);
    h.add(m_scale);
    h.add(m_visibleOrigin.x);
    h.add(m_visibleOrigin.y);
    return h.value;
}

// A pixel's colour depends only on the draws and layer steps that may touch it, in their order. The two
// frames' steps are matched in order (equal steps only); a pixel that no unmatched step touches gets the
// same steps in the same order, so it is what it was. The frame therefore needs redrawing only inside the
// boxes of the unmatched steps, old and new. Matching is greedy: at a difference it looks a little ahead
// in both frames for the step that continues the other, which finds steps that came, went or changed.
void SdlRenderer::compareWithShown() {
    m_dirty.clear();
    const uint64_t key = frameKey();
    if (m_invalid || key != m_shownKey) {
        m_change = FrameChange::Some;
        return;
    }
    constexpr size_t kLookAhead = 16;
    const std::vector<Record>& a = m_shownRecords;
    const std::vector<Record>& b = m_records;
    bool ambientOnly = true;
    auto unmatched = [&](const Record& r) {
        ambientOnly = ambientOnly && r.ambient;
        addDirtyRect(m_dirty, r.box);
    };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].hash == b[j].hash) {
            ++i, ++j;
            continue;
        }
        size_t came = 0, went = 0;
        for (size_t k = 1; k <= kLookAhead && !came && !went; ++k) {
            if (j + k < b.size() && b[j + k].hash == a[i].hash) came = k;
            else if (i + k < a.size() && a[i + k].hash == b[j].hash) went = k;
        }
        if (came) {
            for (; came > 0; --came) unmatched(b[j++]);
        } else if (went) {
            for (; went > 0; --went) unmatched(a[i++]);
        } else {
            unmatched(a[i++]);
            unmatched(b[j++]);
        }
    }
    for (; i < a.size(); ++i) unmatched(a[i]);
    for (; j < b.size(); ++j) unmatched(b[j]);
    if (m_dirty.empty()) {
        m_change = FrameChange::None;
        return;
    }
    m_change = ambientOnly && m_ambientMayWait ? FrameChange::Ambient : FrameChange::Some;
    // Without a frame texture the frame is drawn on the window's back buffer, which a swap leaves undefined.
    if ((!m_frame && !drawsIntoWindow()) || !worthPartialRedraw(m_dirty, m_width, m_height)) m_dirty.clear();
}

void SdlRenderer::showRecordedFrame() {
    if (!m_recorded) return;
    m_recorded = false;
    if (m_keepUnchanged && m_change == FrameChange::None) return;
    // A frame drawn and never presented (a test stepping the director) would stay queued in the driver,
    // and with it every texture freed since: at most one frame waits.
    if (m_drawnSincePresent) flushToDriver();
    m_lastDrawCalls = 0;
    m_lastRedrawn.clear();
    if (m_dirty.empty()) {
        replay(nullptr);
        m_lastRedrawn.push_back(frameRect());
    } else {
        for (const SDL_Rect& r : m_dirty) replay(&r);
        m_lastRedrawn = m_dirty;
    }
    m_shownRecords.swap(m_records);
    m_shownKey = frameKey();
    m_invalid = !m_keepUnchanged;
    m_drawnSincePresent = true;
    ++m_framesDrawn;
}

void SdlRenderer::replay(const SDL_Rect* pass) {
    std::vector<SDL_Texture*> layers;  // draw targets above the frame
    SDL_Texture* const base = frameTarget();
    setTarget(base);
    // The scissor of a step: its own clip, within the pass.
    SDL_Rect clip{};
    bool clipped = false;
    auto applyScissor = [&] {
        if (!clipped && !pass) {
            SDL_RenderSetClipRect(m_renderer, nullptr);
            return;
        }
        const SDL_Rect r = !clipped ? *pass : pass ? intersect(clip, *pass) : clip;
        SDL_RenderSetClipRect(m_renderer, &r);
    };
    auto scissor = [&] { return !clipped ? (pass ? *pass : frameRect()) : pass ? intersect(clip, *pass) : clip; };
    auto clearInScissor = [&](Color4B c) {
        SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
        if (!clipped && !pass) {
            SDL_RenderClear(m_renderer);
            return;
        }
        // A clear ignores the scissor: only the scissored part is filled.
        const SDL_Rect r = scissor();
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(m_renderer, &r);
    };
    applyScissor();
    clearInScissor(m_clear);
    for (const Command& c : m_commands) {
        switch (c.kind) {
            case Command::Kind::Geometry: {
                const SDL_Rect s = scissor();
                if (s.w <= 0 || s.h <= 0 || !SDL_HasIntersection(&s, &c.box)) break;
                if (c.texture)
                    SDL_SetTextureBlendMode(c.texture, c.blend);
                else
                    SDL_SetRenderDrawBlendMode(m_renderer, c.blend);
                SDL_RenderGeometry(m_renderer, c.texture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                                   m_indices.data() + c.firstIndex, c.indexCount);
                ++m_lastDrawCalls;
                break;
            }
            case Command::Kind::Clip:
                clipped = c.clipped;
                clip = c.box;
                applyScissor();
                break;
            case Command::Kind::PushLayer: {
                SDL_Texture* t = layerTexture(layers.size());
                layers.push_back(t);
                setTarget(t);
                applyScissor();
                clearInScissor({0, 0, 0, 0});
                break;
            }
            case Command::Kind::MaskLayer:
            case Command::Kind::MaskLayerInverted: {
                SDL_Texture* mask = layers.back();
                layers.pop_back();
                setTarget(layers.back());
                applyScissor();
                SDL_SetTextureBlendMode(
                    mask, c.kind == Command::Kind::MaskLayerInverted ? m_invertedMaskBlend : m_maskBlend);
                SDL_RenderCopy(m_renderer, mask, nullptr, nullptr);
                break;
            }
            case Command::Kind::PopLayer: {
                SDL_Texture* layer = layers.back();
                layers.pop_back();
                setTarget(layers.empty() ? base : layers.back());
                applyScissor();
                // What was drawn into a transparent layer with ordinary blending is premultiplied by its
                // coverage.
                SDL_SetTextureBlendMode(layer, m_premultipliedBlend);
                SDL_RenderCopy(m_renderer, layer, nullptr, nullptr);
                break;
            }
        }
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

bool SdlRenderer::drawsIntoWindow() const {
    if (!m_presentRects) return false;
    // Borders need the frame as a texture to blur, and the frame is drawn at the window's origin.
    const bool placed = m_placement.w > 0 && m_placement.h > 0;
    if (placed && (m_placement.x != 0 || m_placement.y != 0 || m_placement.w != m_width || m_placement.h != m_height))
        return false;
    return !placed || (m_outputWidth == m_width && m_outputHeight == m_height);
}

void SdlRenderer::flushToDriver() {
    SDL_RenderFlush(m_renderer);
    if (m_glFlush) m_glFlush();
}

void SdlRenderer::presentFrame(bool toWindow) {
    const bool drawn = m_drawnSincePresent;
    m_drawnSincePresent = false;
    if (!toWindow) {
        if (drawn) flushToDriver();
        return;
    }
    // What is on screen is still the last frame drawn.
    if (!drawn && m_keepUnchanged) return;
    if (drawsIntoWindow()) {
        SDL_RenderFlush(m_renderer);
        m_presentRects(m_lastRedrawn);
        return;
    }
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
    if (target == SDL_GetRenderTarget(m_renderer)) return;
    SDL_SetRenderTarget(m_renderer, target);
    // SDL leaves out a scissor equal to the last one it sent, and the GL renderer then keeps that one as
    // it was worked out for the previous target; the window's rows count from the bottom, a texture's do
    // not, so a scissor carried from a layer to the window cut the wrong rows. Clearing it first makes the
    // next one go out whatever it is.
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

void SdlRenderer::record(uint64_t hash, const SDL_Rect& box) {
    if (m_keepUnchanged) m_records.push_back(Record{hash, box, m_ambientDepth > 0});
}

void SdlRenderer::drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices,
                                int vertexCount, const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0 || !m_recorded) return;
    const SDL_Rect clip = currentClip();
    if (clip.w <= 0 || clip.h <= 0) return;
    SDL_Texture* tex = texture ? sdl::textureFor(*texture, m_renderer, grey) : nullptr;
    if (texture && !tex) return;
    const SDL_BlendMode mode = toSdl(blend);

    const int base = static_cast<int>(m_vertices.size());
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < vertexCount; ++i) {
        const Vec2 p = designToPixel(vertices[i].pos);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        m_vertices.push_back(SDL_Vertex{{p.x, p.y}, toSdl(vertices[i].color), {vertices[i].uv.x, vertices[i].uv.y}});
    }
    // A pixel is drawn when its centre is inside a triangle; a pixel more on each side covers rounding.
    SDL_Rect box{0, 0, 0, 0};
    if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
        const SDL_Rect raw = spanToRect(x0, y0, x1, y1);
        box = intersect(raw, clip);
    }
    if (box.w <= 0 || box.h <= 0) {
        m_vertices.resize(static_cast<size_t>(base));
        return;
    }
    const int first = static_cast<int>(m_indices.size());
    for (int i = 0; i < indexCount; ++i) m_indices.push_back(base + indices[i]);

    Command* last = m_commands.empty() ? nullptr : &m_commands.back();
    if (last && last->kind == Command::Kind::Geometry && last->texture == tex && last->blend == mode) {
        last->indexCount += indexCount;
        last->box = unite(last->box, box);
    } else {
        Command c{Command::Kind::Geometry};
        c.texture = tex;
        c.blend = mode;
        c.firstIndex = first;
        c.indexCount = indexCount;
        c.box = box;
        m_commands.push_back(c);
    }

    if (!m_keepUnchanged) return;
    Hash h;
    h.add(texture ? texture->serial() * 2 + (grey ? 1 : 0) : 0);
    h.add(uint64_t{static_cast<uint32_t>(mode)} << 32 | static_cast<uint32_t>(vertexCount));
    h.add(clip);
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        h.add(v.pos.x);
        h.add(v.pos.y);
        h.add(v.uv.x);
        h.add(v.uv.y);
        h.add(uint64_t{v.color.r} | uint64_t{v.color.g} << 8 | uint64_t{v.color.b} << 16 | uint64_t{v.color.a} << 24);
    }
    for (int i = 0; i < indexCount; ++i) h.add(static_cast<uint64_t>(static_cast<uint32_t>(indices[i])));
    record(h.value, box);
}

void SdlRenderer::setClip(bool clipped, const SDL_Rect& rect) {
    Command c{Command::Kind::Clip};
    c.clipped = clipped;
    c.box = rect;
    m_commands.push_back(c);
}

void SdlRenderer::pushClipRect(const Rect& world) {
    const Vec2 a = designToPixel(world.origin);
    const Vec2 b = designToPixel({world.getMaxX(), world.getMaxY()});
    const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x)));
    const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
    const int y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
    const int y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!m_clipStack.empty()) r = intersect(r, m_clipStack.back());
    m_clipStack.push_back(r);
    setClip(true, r);
}

void SdlRenderer::popClipRect() {
    if (!m_clipStack.empty()) m_clipStack.pop_back();
    setClip(!m_clipStack.empty(), m_clipStack.empty() ? SDL_Rect{} : m_clipStack.back());
}

// A layer step changes the pixels of its scissor (the frame when there is none).
void SdlRenderer::addLayerStep(Command::Kind kind) {
    m_commands.push_back(Command{kind});
    if (!m_keepUnchanged) return;
    const SDL_Rect clip = currentClip();
    Hash h;
    h.add(uint64_t{0x1a} + static_cast<uint64_t>(kind));
    h.add(clip);
    record(h.value, clip);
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
    if (!m_layersSupported || !m_recorded || !layerTexture(m_recordedLayers)) return false;
    ++m_recordedLayers;
    addLayerStep(Command::Kind::PushLayer);
    return true;
}

void SdlRenderer::maskTopLayer(bool inverted) {
    if (m_recordedLayers < 2) return;
    --m_recordedLayers;
    addLayerStep(inverted ? Command::Kind::MaskLayerInverted : Command::Kind::MaskLayer);
}

void SdlRenderer::popLayer() {
    if (m_recordedLayers == 0) return;
    --m_recordedLayers;
    addLayerStep(Command::Kind::PopLayer);
}

bool SdlRenderer::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = m_width;
    height = m_height;
    rgba.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, frameTarget());
    SDL_RenderSetClipRect(m_renderer, nullptr);
    const bool ok =
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), m_width * 4) == 0;
    SDL_SetRenderTarget(m_renderer, previous);
    return ok;
}

}  // namespace blib
