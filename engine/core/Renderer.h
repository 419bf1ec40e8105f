#pragma once
#include "engine/core/Types.h"

namespace blib {

// What the frame loop needs of a drawing back end (engine/render implements it over SDL2). Nodes that
// draw talk to the concrete renderer of their module; the core only frames the work.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

    // A renderer whose last picture stays on screen can first be walked through a frame with nothing
    // drawn, to learn whether the frame would differ from the last one drawn; an unchanged frame is then
    // not drawn at all.
    virtual bool keepsUnchangedFrames() const { return false; }
    virtual void beginProbe() {}
    // True when the frame walked since beginProbe() differs from the last one drawn (or nothing was).
    virtual bool endProbe() { return true; }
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
