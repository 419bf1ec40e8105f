#pragma once
#include "engine/core/Types.h"

namespace blib {

// How a frame just recorded differs from the picture on screen.
enum class FrameChange {
    None,     // the same picture
    Ambient,  // only ambient decoration moved (clouds, idle loops): it may wait for a later frame
    Some,     // anything else: it should be shown now
};

// What the frame loop needs of a drawing back end (engine/render implements it over SDL2). Nodes that
// draw talk to the concrete renderer of their module; the core only frames the work.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Everything drawn between beginFrame() and endFrame() makes up one frame. A renderer that does not
    // keep its picture draws it in endFrame().
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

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
    // Presents the frame; a windowed view may wait here for vsync.
    virtual void present() {}
    // True when frames should follow the virtual clock back to back.
    virtual bool isHeadless() const = 0;
    // The renderer drawing into this view, or null when nothing is drawn.
    virtual Renderer* getRenderer() { return nullptr; }
    // The design size and the fit were chosen; the view maps between pixels and design units from now on.
    virtual void setDesignResolution(Size /*design*/) {}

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
