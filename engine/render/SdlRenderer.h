#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_render.h>

#include "engine/core/Renderer.h"
#include "engine/core/Types.h"
#include "engine/render/BlendMode.h"

namespace blib {

class Texture2D;

// The drawing back end over SDL_Renderer. Nodes hand it geometry in design units; it maps them to pixels
// with the no-border fit, batches consecutive triangles of one texture and blend mode into one
// SDL_RenderGeometry call, and draws each frame into a frame-sized target texture that is copied to the
// window at the end, so that the last frame can always be read back.
class SdlRenderer final : public Renderer {
public:
    struct Vertex {
        Vec2 pos;      // design units
        Color4B color;
        Vec2 uv;       // 0..1
    };

    // `renderer` stays owned by the caller (the view) and must outlive this object.
    SdlRenderer(SDL_Renderer* renderer, int frameWidth, int frameHeight);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // The SDL renderer behind `r`, or null when `r` is not one of ours (or null).
    static SdlRenderer* from(Renderer* r);

    void beginFrame() override;
    void endFrame() override;
    // Copies the finished frame to the window (when `toWindow`) and presents it. Offscreen, a drawn frame
    // is handed to the driver instead: nothing else would ever flush it, and the driver would keep every
    // frame's work queued (memory grows, and freeing a texture then waits for all of it).
    void presentFrame(bool toWindow);

    // In a window the last picture stays on screen: a frame that would draw exactly what the last one
    // drew (same textures, geometry, colours, clips and layers) is neither drawn nor presented.
    void setKeepUnchangedFrames(bool on) { m_keepUnchanged = on; }
    bool keepsUnchangedFrames() const override { return m_keepUnchanged; }
    void beginProbe() override;
    bool endProbe() override;
    // The window lost its picture (exposed, resized): the next frame is drawn whatever it holds.
    void invalidateFrame() { m_invalid = true; }

    void setDesignResolution(Size design);
    // The frame becomes `width` × `height` pixels (the part of a resized window that shows the design);
    // the frame and layer targets are made again at that size, and the next frame is drawn whatever it holds.
    void resizeFrame(int width, int height);
    // Where the finished frame goes in the window's `outputWidth` × `outputHeight` pixels. Where `area`
    // leaves a border, the frame's own edges, mirrored, blurred and dimmed, fill it.
    void setWindowPlacement(const SDL_Rect& area, int outputWidth, int outputHeight);
    Size getFrameSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    float getFitScale() const { return m_scale; }
    Vec2 designToPixel(Vec2 p) const;
    Vec2 pixelToDesign(Vec2 px) const;
    void setClearColor(Color4B c) { m_clear = c; }

    // Triangles in design units; `indices` index `vertices`. A null texture fills with the vertex colours.
    void drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount);
    // Corners in the order bottom-left, bottom-right, top-right, top-left.
    void drawQuad(Texture2D* texture, bool grey, BlendMode blend, const Vec2 corners[4], const Vec2 uvs[4],
                  Color4B color);
    void fillQuad(const Vec2 corners[4], Color4B color);

    // Scissor: an axis-aligned world rectangle (design units), intersected with the one in force.
    void pushClipRect(const Rect& world);
    void popClipRect();

    // Offscreen layers for masks. pushLayer() redirects drawing into a fresh transparent frame-sized
    // layer; maskTopLayer() multiplies the layer below the top by the top layer's alpha (or its inverse)
    // and drops the top; popLayer() composites the top layer onto what is below. Each step touches only
    // the scissor in force, so a mask under a scissor costs its own area, not the frame's. False from
    // pushLayer() when the back end cannot blend layers (then nothing was pushed).
    bool canUseLayers() const { return m_layersSupported; }
    bool pushLayer();
    void maskTopLayer(bool inverted);
    void popLayer();

    // The last finished frame as RGBA bytes (top row first); false when it cannot be read.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    SDL_Renderer* sdl() const { return m_renderer; }
    const std::string& name() const { return m_name; }
    // Geometry calls made in the last frame (a measure of batching).
    int getDrawCalls() const { return m_lastDrawCalls; }
    // Frames drawn so far (frames found unchanged are not).
    uint64_t getFramesDrawn() const { return m_framesDrawn; }

private:
    void flush();
    void mix(uint64_t word) {
        m_hash = (m_hash ^ word) * 0x100000001b3ull;
        m_hash ^= m_hash >> 29;
    }
    void mix(float f);
    void setTarget(SDL_Texture* target);
    void applyClip();
    SDL_Texture* layerTexture(size_t depth);
    void makeFrameTarget();
    void drawBorders();

    SDL_Renderer* m_renderer;
    int m_width, m_height;
    std::string m_name;
    Size m_design;
    float m_scale = 1;
    Vec2 m_visibleOrigin;
    Color4B m_clear{0, 0, 0, 255};

    SDL_Texture* m_frame = nullptr;
    SDL_Rect m_placement{0, 0, 0, 0};  // in window pixels; empty: the whole window
    int m_outputWidth = 0, m_outputHeight = 0;
    // The frame shrunk to a quarter and to a sixteenth of its size: bilinear steps that blur it for the
    // borders. Made when a border is first drawn.
    SDL_Texture* m_blurHalfway = nullptr;
    SDL_Texture* m_blur = nullptr;
    std::vector<SDL_Texture*> m_layerPool;
    std::vector<SDL_Texture*> m_layerStack;  // current draw targets above the frame
    bool m_layersSupported = false;
    SDL_BlendMode m_maskBlend{}, m_invertedMaskBlend{}, m_premultipliedBlend{};

    std::vector<SDL_Rect> m_clipStack;  // pixel rectangles, already intersected

    // The batch being built.
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    SDL_Texture* m_batchTexture = nullptr;
    SDL_BlendMode m_batchBlend = SDL_BLENDMODE_BLEND;
    int m_drawCalls = 0, m_lastDrawCalls = 0;
    bool m_drawnSincePresent = false;
    // The frame walk without drawing: a hash of everything the frame would draw.
    bool m_keepUnchanged = false, m_probing = false, m_invalid = true;
    uint64_t m_hash = 0, m_lastHash = 0;
    size_t m_probeLayers = 0;
    uint64_t m_framesDrawn = 0;  // layers pushed in the walk
    void (*m_glFlush)() = nullptr;  // the GL renderers' glFlush, null on the others
};

}  // namespace blib
