#pragma once
#include <memory>
#include <vector>

#include <SDL2/SDL_rect.h>

struct SDL_Window;

namespace blib {

// Shows rectangles of an OpenGL window's back buffer in the window without a swap, through GLX's
// MESA_copy_sub_buffer. A swap leaves the back buffer undefined, so a renderer that swaps must keep its own
// copy of the frame and copy all of it to the window for every change; without a swap the back buffer
// keeps the whole picture, and a small change costs only its own pixels, from drawing to screen.
class SubBufferPresenter final {
public:
    // Null where the window is not an X11 OpenGL window or the extension is missing; the caller then
    // presents with a swap. BLIB_PRESENT=swap in the environment also asks for the swap.
    static std::unique_ptr<SubBufferPresenter> create(SDL_Window* window);
    ~SubBufferPresenter();

    // `rects` in the window's pixels, top-left origin; drawing to the back buffer must be flushed first.
    void present(const std::vector<SDL_Rect>& rects);

private:
    struct Glx;
    explicit SubBufferPresenter(std::unique_ptr<Glx> glx);
    std::unique_ptr<Glx> m_glx;
};

}  // namespace blib
