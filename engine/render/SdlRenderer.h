#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <SDL2/SDL_render.h>

#include "engine/core/Renderer.h"
#include "engine/core/Types.h"
#include "engine/core/BlendMode.h"

namespace blib {

class Texture2D;

// The drawing back end over SDL_Renderer. Nodes hand it geometry in design units; it maps them to pixels
// with the no-border fit and records the frame as a list of commands, consecutive triangles of one texture
// and blend mode batched into one SDL_RenderGeometry call. The frame is drawn into a frame-sized target
// texture that is copied to the window at the end: the last frame can always be read back, and a window
// frame redraws only the rectangles where it differs from the picture before. Given a way to show parts
// of the window's own buffer (setRectPresenter), a window frame that fills the window is drawn straight
// into that buffer instead, which then keeps the picture, and only the redrawn rectangles are shown.
class SdlRenderer final : public Renderer {
public:
    // `renderer` stays owned by the caller (the view) and must outlive this object.
    SdlRenderer(SDL_Renderer* renderer, int frameWidth, int frameHeight);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame() override;
    void endFrame() override;
    // Copies the finished frame to the window (when `toWindow`) and presents it. Offscreen, a drawn frame
    // is handed to the driver instead: nothing else would ever flush it, and the driver would keep every
    // frame's work queued (memory grows, and freeing a texture then waits for all of it).
    void presentFrame(bool toWindow);

    // In a window the last picture stays on screen: endFrame() only records the frame and compares each of
    // its draws (texture, geometry, colours, clip, layer steps) with the frame shown; showRecordedFrame()
    // then redraws the rectangles where they differ, and a frame that would draw the same is not drawn.
    void setKeepUnchangedFrames(bool on) {
        m_keepUnchanged = on;
        m_invalid = true;
    }
    bool keepsUnchangedFrames() const override { return m_keepUnchanged; }
    // Whether a frame in which only ambient decoration moved is reported as such (the frame loop may then
    // leave it for later). A window's picture is only looked at; an offscreen one is read, so there every
    // change counts.
    void setAmbientMayWait(bool on) { m_ambientMayWait = on; }
    FrameChange recordedChange() const override { return m_change; }
    void showRecordedFrame() override;
    void beginAmbient() override { ++m_ambientDepth; }
    void endAmbient() override {
        if (m_ambientDepth > 0) --m_ambientDepth;
    }
    // The window lost its picture (exposed, resized): the next frame is drawn whatever it holds.
    void invalidateFrame() { m_invalid = true; }
    // Shows the given pixel rectangles (top-left origin) of the window's buffer, which keeps its pixels
    // from frame to frame (no swap). While it is set and the frame fills the window, frames are drawn
    // into that buffer and presented through it; null goes back to the frame texture and a swap.
    using RectPresenter = std::function<void(const std::vector<SDL_Rect>&)>;
    void setRectPresenter(RectPresenter presenter) {
        m_presentRects = std::move(presenter);
        m_invalid = true;
    }
    // Whether the frame is drawn straight into the window's buffer now.
    bool drawsIntoWindow() const;
    // Pixel rectangles the last frame shown redrew (the whole frame when it was drawn in full).
    const std::vector<SDL_Rect>& getRedrawnRects() const { return m_lastRedrawn; }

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

    void drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void pushClipRect(const Rect& world) override;
    void popClipRect() override;
    // Layers are frame-sized; each step touches only the scissor in force, so a mask under a scissor costs
    // its own area, not the frame's.
    bool canUseLayers() const override { return m_layersSupported; }
    bool pushLayer() override;
    void maskTopLayer(bool inverted) override;
    void popLayer() override;

    // The last finished frame as RGBA bytes (top row first); false when it cannot be read.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    SDL_Renderer* sdl() const { return m_renderer; }
    const std::string& name() const { return m_name; }
    // Geometry calls made in the last frame shown, over all its redrawn rectangles (a measure of batching).
    int getDrawCalls() const { return m_lastDrawCalls; }
    // Frames drawn so far (frames found unchanged are not).
    uint64_t getFramesDrawn() const { return m_framesDrawn; }

private:
    // One step of the recorded frame.
    struct Command {
        enum class Kind { Geometry, Clip, PushLayer, MaskLayer, MaskLayerInverted, PopLayer } kind;
        SDL_Texture* texture = nullptr;  // Geometry
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        int firstIndex = 0, indexCount = 0;
        SDL_Rect box{};  // Geometry: the pixels it may touch; Clip: the scissor (when `clipped`)
        bool clipped = false;
    };
    // What one draw or layer step of a kept frame did, to compare with the next frame's.
    struct Record {
        uint64_t hash;
        SDL_Rect box;  // every pixel it may change
        bool ambient;
    };

    void record(uint64_t hash, const SDL_Rect& box);
    void setClip(bool clipped, const SDL_Rect& rect);
    void addLayerStep(Command::Kind kind);
    void compareWithShown();
    // Draws the recorded commands; with `pass`, only inside that pixel rectangle (the rest of the frame
    // keeps what it holds).
    void replay(const SDL_Rect* pass);
    SDL_Rect frameRect() const { return SDL_Rect{0, 0, m_width, m_height}; }
    SDL_Rect currentClip() const { return m_clipStack.empty() ? frameRect() : m_clipStack.back(); }
    void setTarget(SDL_Texture* target);
    SDL_Texture* layerTexture(size_t depth);
    // Where the frame is drawn: the frame texture, or null for the window's buffer.
    SDL_Texture* frameTarget() const { return drawsIntoWindow() ? nullptr : m_frame; }
    void flushToDriver();
    void makeFrameTarget();
    void drawBorders();
    uint64_t frameKey() const;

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
    bool m_layersSupported = false;
    SDL_BlendMode m_maskBlend{}, m_invertedMaskBlend{}, m_premultipliedBlend{};

    // The frame being recorded.
    std::vector<SDL_Rect> m_clipStack;  // pixel rectangles, already intersected
    size_t m_recordedLayers = 0;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Command> m_commands;
    bool m_recorded = false;  // a frame was recorded and not yet shown
    int m_ambientDepth = 0;

    // The comparison with the frame on screen.
    bool m_keepUnchanged = false, m_invalid = true;
    bool m_ambientMayWait = false;
    std::vector<Record> m_records, m_shownRecords;
    uint64_t m_shownKey = 0;
    FrameChange m_change = FrameChange::Some;
    std::vector<SDL_Rect> m_dirty;  // empty with m_change Some: the whole frame
    std::vector<SDL_Rect> m_lastRedrawn;

    int m_lastDrawCalls = 0;
    bool m_drawnSincePresent = false;
    uint64_t m_framesDrawn = 0;
    void (*m_glFlush)() = nullptr;  // the GL renderers' glFlush, null on the others
    RectPresenter m_presentRects;
};

}  // namespace blib
