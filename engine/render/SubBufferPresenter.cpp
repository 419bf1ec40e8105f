/*
 * Shows chosen rectangles of a frame by copying them from the back buffer to an X11 window through
 * GLX, in place of a full buffer swap. create() checks the conditions in turn and returns null
 * when one is not met; otherwise the presenter keeps the handles that present() uses for each
 * copy. Builds without SDL's X11 driver get a create() that always returns null.
 */
#include "engine/render/SubBufferPresenter.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace blib {

#if defined(SDL_VIDEO_DRIVER_X11)
// The handles are borrowed from SDL and not freed here, so the SDL window must outlive the
// presenter.
struct SubBufferPresenter::Glx {
    Display* display = nullptr;
    Window window = 0;
    SDL_Window* sdlWindow = nullptr;
    void (*copySubBuffer)(Display*, Window, int, int, int, int) = nullptr;
};

namespace {
// Matches whole space-separated names: a longer name that merely begins with the wanted one does
// not count, and the search goes on behind it.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
}  // namespace

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::create(SDL_Window* window) {
    const char* choice = std::getenv("BLIB_PRESENT");
    if (choice && std::string(choice) == "swap") return nullptr;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return nullptr;
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before SDL_GetWindowWMInfo(), which otherwise
    // fails.
    SDL_VERSION(&info.version);
    // A build with X11 support may still be running on another video driver, so the window's
    // actual subsystem decides.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    // SDL makes the GL context current on the X window itself, so the window is the GLX drawable.
    auto query = reinterpret_cast<const char* (*)(Display*, int)>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!query || !hasExtension(query(info.info.x11.display, DefaultScreen(info.info.x11.display)),
                                "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    auto glx = std::make_unique<Glx>();
    glx->display = info.info.x11.display;
    glx->window = info.info.x11.window;
    glx->sdlWindow = window;
    glx->copySubBuffer = reinterpret_cast<void (*)(Display*, Window, int, int, int, int)>(
        SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!glx->copySubBuffer) return nullptr;
    return std::unique_ptr<SubBufferPresenter>(new SubBufferPresenter(std::move(glx)));
}

void SubBufferPresenter::present(const std::vector<SDL_Rect>& rects) {
    int w = 0, h = 0;
    // Read on each call, so the clipping and the row flip follow a resized window.
    SDL_GL_GetDrawableSize(m_glx->sdlWindow, &w, &h);
    const SDL_Rect whole{0, 0, w, h};
    for (const SDL_Rect& r : rects) {
        SDL_Rect part;
        // Parts outside the drawable are cut off, and a rectangle wholly outside is skipped.
        if (!SDL_IntersectRect(&r, &whole, &part)) continue;
        // GLX counts rows from the bottom.
        m_glx->copySubBuffer(m_glx->display, m_glx->window, part.x, h - part.y - part.h, part.w, part.h);
    }
}
#else
struct SubBufferPresenter::Glx {};

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::create(SDL_Window*) { return nullptr; }

void SubBufferPresenter::present(const std::vector<SDL_Rect>&) {}
#endif

SubBufferPresenter::SubBufferPresenter(std::unique_ptr<Glx> glx) : m_glx(std::move(glx)) {}

// Defined here, where Glx is a complete type, as the owning pointer needs to delete it.
SubBufferPresenter::~SubBufferPresenter() = default;

}  // namespace blib
