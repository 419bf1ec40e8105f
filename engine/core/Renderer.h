#pragma once
#include "engine/core/BlendMode.h"
#include "engine/core/Types.h"

namespace blib {

class Texture2D;

// How a frame just recorded differs from the picture on screen.
enum class FrameChange {
    None,     // the same picture
    Ambient,  // only ambient decoration moved (clouds, idle loops): it may wait for a later frame
    Some,     // anything else: it should be shown now
};

// The drawing back end the frame loop and the nodes draw through. engine/render implements it over SDL2
// (SdlRenderer); RecordingRenderer keeps the calls for tests. Geometry is in design units, origin
// bottom-left; the back end maps it to pixels. Textures are engine/render's pictures, which the core only
// hands on (it never looks inside one).
class Renderer {
public:
    struct Vertex {
        Vec2 pos;  // design units
        Color4B color;
        Vec2 uv;  // 0..1
    };

    virtual ~Renderer() = default;
    // Everything drawn between beginFrame() and endFrame() makes up one frame. A renderer that does not
    // keep its picture draws it in endFrame().
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

    // Triangles; `indices` index `vertices`. A null texture fills with the vertex colours; `grey` draws
    // the texture's luminance instead of its colours.
    virtual void drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices,
                               int vertexCount, const int* indices, int indexCount) = 0;
    // Corners in the order bottom-left, bottom-right, top-right, top-left; null `uvs` for a fill.
    void drawQuad(Texture2D* texture, bool grey, BlendMode blend, const Vec2 corners[4], const Vec2 uvs[4],
                  Color4B color) {
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = Vertex{corners[i], color, uvs ? uvs[i] : Vec2()};
        drawTriangles(texture, grey, blend, v, 4, kQuad, 6);
    }
    void fillQuad(const Vec2 corners[4], Color4B color) {
        drawQuad(nullptr, false, BlendMode::Normal, corners, nullptr, color);
    }

    // Scissor: an axis-aligned world rectangle (design units), intersected with the one in force.
    virtual void pushClipRect(const Rect& world) = 0;
    virtual void popClipRect() = 0;

    // Offscreen layers for masks. pushLayer() sends drawing into a fresh transparent layer;
    // maskTopLayer() multiplies the layer below the top by the top layer's alpha (or its inverse) and
    // drops the top; popLayer() composites the top layer onto what is below. False from pushLayer() when
    // the back end cannot blend layers (then nothing was pushed).
    virtual bool canUseLayers() const { return false; }
    virtual bool pushLayer() { return false; }
    virtual void maskTopLayer(bool /*inverted*/) {}
    virtual void popLayer() {}

    // A renderer whose last picture stays on screen only records the frame in endFrame(); the frame loop
    // then asks how it differs from what is shown and either shows it (drawing only what changed) or
    // lets it go, the picture on screen staying as it is.
    virtual bool keepsUnchangedFrames() const { return false; }
    virtual FrameChange recordedChange() const { return FrameChange::Some; }
    virtual void showRecordedFrame() {}

    // What is drawn between these (nested) is ambient decoration, which the frame loop may show at a
    // lower rate while nothing else changes.
    virtual void beginAmbient() {}
    virtual void endAmbient() {}
};

// Bits per channel the game asks of the drawing surface before it is made.
struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// Where frames go and where input comes from: a window, an offscreen surface, or nothing at all.
class View {
public:
    static void setGLContextAttrs(const GLContextAttrs& attrs) { contextAttrs() = attrs; }
    static GLContextAttrs getGLContextAttrs() { return contextAttrs(); }

    virtual ~View() = default;
    // Size of the drawing surface in pixels.
    virtual Size getFrameSize() const = 0;
    // Pumps platform events into the director (touches, keys, window state); false when the user closed
    // the window.
    virtual bool pollEvents() = 0;
    // Returns when an event comes in or after `seconds`, whichever is first; the event stays for
    // pollEvents(). A view without events just sleeps.
    virtual void waitEvents(double seconds);
    // Presents the frame; a windowed view may wait here for vsync.
    virtual void present() {}
    // True when frames should follow the virtual clock back to back.
    virtual bool isHeadless() const = 0;
    // The renderer drawing into this view, or null when nothing is drawn.
    virtual Renderer* getRenderer() { return nullptr; }
    // The design size and the fit were chosen: the design is drawn into `area` of the frame (pixels from
    // its top-left corner); the view maps between pixels and design units from now on.
    virtual void setDesignResolution(Size /*design*/, Rect /*area*/) {}

private:
    static GLContextAttrs& contextAttrs() {
        static GLContextAttrs attrs;
        return attrs;
    }
};

// A view with nothing behind it: no window, no pixels, no input but what a script injects.
class NullView final : public View {
public:
    explicit NullView(Size frame) : m_frame(frame) {}
    Size getFrameSize() const override { return m_frame; }
    bool pollEvents() override { return true; }
    bool isHeadless() const override { return true; }

private:
    Size m_frame;
};

}  // namespace blib
