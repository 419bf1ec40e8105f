#include "engine/render/SdlView.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FitArea.h"
#include "engine/render/Ime.h"
#include "engine/render/SdlGamepad.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SubBufferPresenter.h"

namespace blib {
namespace {
std::string s_lastError;
int s_videoUsers = 0;

bool initVideo(bool headless) {
    if (s_videoUsers == 0) {
        // Without an explicit driver and no DISPLAY, SDL tries Wayland first.
        if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            s_lastError = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
    } else if (headless != (std::string(SDL_GetCurrentVideoDriver()) == "offscreen")) {
        s_lastError = "a view of the other kind (window or headless) is already open";
        return false;
    }
    ++s_videoUsers;
    return true;
}

void quitVideo() {
    if (--s_videoUsers > 0) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// 9:16 in 90 % of the display's usable height (and width).
Size fittedWindowSize() {
    SDL_Rect usable{0, 0, 720, 1280};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 720, 1280};
    float h = usable.h * 0.9f;
    float w = h * 9.0f / 16.0f;
    if (w > usable.w * 0.9f) {
        w = usable.w * 0.9f;
        h = w * 16.0f / 9.0f;
    }
    return Size(std::floor(w), std::floor(h));
}

// Mesa's llvmpipe starts one rasteriser thread per core unless LP_NUM_THREADS says otherwise, and wakes
// every one of them for every frame: on a many-core machine a good part of a small frame's cost was the
// kernel waking them. One thread per 128k pixels instead (4 for 540x960; a 1080x1920 frame keeps every
// core, as fewer made it miss 60 fps). Mesa reads it when the GL context is made, so it is set before the
// window; a value the user set wins.
void chooseRasterThreads(int width, int height) {
    const long pixels = static_cast<long>(width) * height;
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    const long threads = std::clamp((pixels + 131071) / 131072, std::min(cores, 2L), cores);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

SDL_Renderer* makeRenderer(SDL_Window* window, bool headless, bool forceSoftware, bool& vsync) {
    vsync = false;
    // Naming a driver turns SDL's own command batching off unless it is asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (!forceSoftware) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        const Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                             (headless ? 0 : SDL_RENDERER_PRESENTVSYNC);
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags)) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            return r;
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

// Whether the rectangle's middle is on one of the displays (a remembered place may be on a monitor that
// is gone).
bool onSomeDisplay(int x, int y, int w, int h) {
    const SDL_Point middle{x + w / 2, y + h / 2};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&middle, &bounds)) return true;
    }
    return false;
}

KeyCode keyFor(SDL_Keycode sym, Uint16 mod) {
    // The desktop's other fullscreen key.
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) return KeyCode::F11;
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::BACK;
        case SDLK_MENU: return KeyCode::MENU;
        case SDLK_SPACE: return KeyCode::SPACE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::ENTER;
        case SDLK_BACKSPACE: return Ime::hasFocus() ? KeyCode::BACKSPACE : KeyCode::BACK;
        case SDLK_LEFT: return KeyCode::LEFT;
        case SDLK_RIGHT: return KeyCode::RIGHT;
        case SDLK_UP: return KeyCode::UP;
        case SDLK_DOWN: return KeyCode::DOWN;
        case SDLK_TAB: return KeyCode::TAB;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KeyCode::SHIFT;
        case SDLK_PAGEUP: return KeyCode::PAGE_UP;
        case SDLK_PAGEDOWN: return KeyCode::PAGE_DOWN;
        case SDLK_F11: return KeyCode::F11;
        default: break;
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::NUM_0) + (sym - SDLK_0));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::NUM_1) + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_KP_0: return KeyCode::NUM_0;
        default: return KeyCode::NONE;
    }
}

EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }
}  // namespace

const std::string& SdlView::lastError() { return s_lastError; }

std::unique_ptr<SdlView> SdlView::create(const SdlViewOptions& options) {
    if (!initVideo(options.headless)) return nullptr;
    std::unique_ptr<SdlView> view(new SdlView());
    view->m_headless = options.headless;
    Size frame = options.frameSize.value_or(options.headless ? Size(640, 1136) : fittedWindowSize());
    const int w = std::max(1, static_cast<int>(frame.width)), h = std::max(1, static_cast<int>(frame.height));
    view->m_frame = Size(static_cast<float>(w), static_cast<float>(h));
    if (!options.forceSoftware) chooseRasterThreads(w, h);
    const Uint32 flags = (options.forceSoftware ? 0 : SDL_WINDOW_OPENGL) |
                         (options.headless ? SDL_WINDOW_HIDDEN
                                           : SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI) |
                         (options.fullscreen && !options.headless ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.position && !options.headless) {
        const int px = static_cast<int>(options.position->x), py = static_cast<int>(options.position->y);
        if (onSomeDisplay(px, py, w, h)) x = px, y = py;
    }
    // The surface the game asked for; a driver that cannot give it still gets a window of its defaults.
    const GLContextAttrs attrs = View::getGLContextAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
    auto makeWindow = [&] {
        return SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
    };
    view->m_window = makeWindow();
    if (!view->m_window) {
        SDL_GL_ResetAttributes();
        view->m_window = makeWindow();
    }
    if (!view->m_window) {
        s_lastError = std::string("SDL window: ") + SDL_GetError();
        quitVideo();
        return nullptr;
    }
    view->m_sdlRenderer = makeRenderer(view->m_window, options.headless, options.forceSoftware, view->m_vsync);
    if (!view->m_sdlRenderer) {
        s_lastError = std::string("SDL renderer: ") + SDL_GetError();
        SDL_DestroyWindow(view->m_window);
        view->m_window = nullptr;
        quitVideo();
        return nullptr;
    }
    // On a HiDPI screen the drawable has more pixels than the window has points; it is what is drawn.
    int pw = w, ph = h;
    if (SDL_GetRendererOutputSize(view->m_sdlRenderer, &pw, &ph) != 0 || pw <= 0 || ph <= 0) pw = w, ph = h;
    view->m_frame = Size(static_cast<float>(pw), static_cast<float>(ph));
    view->m_windowPoints = Size(static_cast<float>(w), static_cast<float>(h));
    view->m_area = Rect(0, 0, view->m_frame.width, view->m_frame.height);
    view->rememberPlace();
    view->m_windowed.width = w;
    view->m_windowed.height = h;
    if (!options.headless) SDL_SetWindowMinimumSize(view->m_window, 64, 64);
    view->m_renderer = std::make_unique<SdlRenderer>(view->m_sdlRenderer, pw, ph);
    if (options.fullscreen && !options.headless) view->windowResized();
    // Controllers are optional: without the subsystem the keyboard and the mouse still play. A hidden
    // offscreen window never has the focus that SDL otherwise wants before it reports a controller.
    if (options.headless) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) view->m_pads = std::make_unique<SdlGamepad>();
    // Offscreen too, the frame texture keeps the last picture: a frame redraws only where it differs.
    view->m_renderer->setKeepUnchangedFrames(true);
    if (!options.headless) {
        view->m_renderer->setAmbientMayWait(true);
        if (view->m_renderer->name() == "opengl") view->m_subBuffer = SubBufferPresenter::create(view->m_window);
        if (SubBufferPresenter* p = view->m_subBuffer.get())
            view->m_renderer->setRectPresenter([p](const std::vector<SDL_Rect>& rects) { p->present(rects); });
        SDL_StopTextInput();
        Ime::setKeyboardHook([](bool open) {
            if (open)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        });
    }
    return view;
}

SdlView::~SdlView() {
    if (!m_window) return;
    if (!m_headless) Ime::setKeyboardHook(nullptr);
    if (m_pads) {
        m_pads.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    m_renderer.reset();
    m_subBuffer.reset();
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    SDL_DestroyWindow(m_window);
    quitVideo();
}

Renderer* SdlView::getRenderer() { return m_renderer.get(); }

size_t SdlView::padCount() const { return m_pads ? m_pads->count() : 0; }

std::string SdlView::rendererName() const { return m_renderer ? m_renderer->name() : std::string(); }

void SdlView::setDesignResolution(Size design, Rect area) {
    m_area = area;
    if (!m_renderer) return;
    m_renderer->resizeFrame(static_cast<int>(area.size.width), static_cast<int>(area.size.height));
    m_renderer->setDesignResolution(design);
    const SDL_Rect placement{static_cast<int>(area.origin.x), static_cast<int>(area.origin.y),
                             static_cast<int>(area.size.width), static_cast<int>(area.size.height)};
    m_renderer->setWindowPlacement(placement, static_cast<int>(m_frame.width), static_cast<int>(m_frame.height));
}

Vec2 SdlView::pixelToDesign(Vec2 px) const {
    const Vec2 inArea = windowPointToArea(px, m_windowPoints, m_frame, m_area);
    return m_renderer ? m_renderer->pixelToDesign(inArea) : inArea;
}

void SdlView::windowResized() {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (w <= 0 || h <= 0 || !m_sdlRenderer) return;
    // The output size is the render target's while one is set (the frame, between frames).
    SDL_Texture* target = SDL_GetRenderTarget(m_sdlRenderer);
    if (target) SDL_SetRenderTarget(m_sdlRenderer, nullptr);
    int pw = w, ph = h;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &pw, &ph) != 0 || pw <= 0 || ph <= 0) pw = w, ph = h;
    if (target) SDL_SetRenderTarget(m_sdlRenderer, target);
    m_windowPoints = Size(static_cast<float>(w), static_cast<float>(h));
    m_frame = Size(static_cast<float>(pw), static_cast<float>(ph));
    if (!isFullscreen() && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED)) {
        m_windowed.width = w;
        m_windowed.height = h;
    }
    if (Director::exists() && Director::getInstance()->getView() == this)
        Director::getInstance()->refitToFrame();
    else
        setDesignResolution(Size(m_frame.width, m_frame.height), Rect(0, 0, m_frame.width, m_frame.height));
}

void SdlView::rememberPlace() {
    SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
    // A window is placed by its frame's corner, but reports where its inside begins: without this it
    // would creep down by the title bar at every launch.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(m_window, &top, &left, nullptr, nullptr) == 0) {
        m_windowed.x -= left;
        m_windowed.y -= top;
    }
}

bool SdlView::isFullscreen() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlView::setFullscreen(bool on) {
    if (!m_window || m_headless || on == isFullscreen()) return;
    // SDL's desktop fullscreen takes the display the window is on, in the mode that display already has.
    const WindowState windowed = m_windowed;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    if (!on) {
        // Without a window manager to restore it, X keeps the window as large as the monitor.
        SDL_SetWindowSize(m_window, windowed.width, windowed.height);
        SDL_SetWindowPosition(m_window, windowed.x, windowed.y);
    }
    windowResized();
}

WindowState SdlView::windowState() const {
    WindowState s = m_windowed;
    s.fullscreen = isFullscreen();
    return s;
}

void SdlView::resizeWindow(int width, int height) {
    if (!m_window || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(m_window, width, height);
    // Some drivers report the new size only later, with the event; the fit follows at once where the
    // size took already.
    windowResized();
}

void SdlView::simulateMouse(Mouse what, int x, int y) {
    SDL_Event e{};
    if (what == Mouse::Move) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.type = what == Mouse::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    handleEvent(e);
}

bool SdlView::pollEvents() {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) open = false;
    return open;
}

void SdlView::waitEvents(double seconds) {
    const int ms = static_cast<int>(seconds * 1000);
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

void SdlView::setForeground(bool foreground) {
    if (foreground == m_foreground) return;
    m_foreground = foreground;
    if (m_appState) m_appState(foreground);
}

bool SdlView::handleEvent(const SDL_Event& e) {
    auto point = [this](int x, int y) { return pixelToDesign(Vec2(static_cast<float>(x), static_cast<float>(y))); };
    if (m_pads && m_pads->handleEvent(e, [](PadButton b, bool pressed) {
            const KeyCode k = InputBindings::keyForPad(b);
            if (k != KeyCode::NONE) events()->dispatchKey(k, pressed);
        }))
        return true;
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return false;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    windowResized();
                    if (m_renderer) m_renderer->invalidateFrame();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    if (!isFullscreen() && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED)) rememberPlace();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (m_renderer) m_renderer->invalidateFrame();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST: setForeground(false); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED: setForeground(true); break;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: setForeground(false); break;
        case SDL_APP_DIDENTERFOREGROUND: setForeground(true); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
                m_mouseDown = true;
                events()->dispatchTouchBegan(0, point(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown) events()->dispatchTouchMoved(0, point(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                events()->dispatchTouchEnded(0, point(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const float lines = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            MouseWheel wheel{point(x, y), lines};
            events()->dispatchCustomEvent(MouseWheel::EVENT, &wheel);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            const KeyCode k = keyFor(e.key.keysym.sym, e.key.keysym.mod);
            if (k != KeyCode::NONE) events()->dispatchKey(k, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT:
            if (Ime::hasFocus()) {
                std::string text = e.text.text;
                events()->dispatchCustomEvent(Ime::TEXT_EVENT, &text);
            }
            break;
        default: break;
    }
    return true;
}

void SdlView::present() {
    if (!m_renderer) return;
    m_renderer->presentFrame(!m_headless);
    // Without vsync a window would spin; the director paces windowed frames, headless frames run free.
}

bool SdlView::saveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!m_renderer || !m_renderer->readFrame(rgba, w, h)) return false;
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace blib
