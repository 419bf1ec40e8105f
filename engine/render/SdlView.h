#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Renderer.h"
#include "engine/core/Types.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace blib {

class SdlGamepad;
class SdlRenderer;
class SubBufferPresenter;

struct SdlViewOptions {
    // No window on screen: SDL's offscreen video driver with the OpenGL renderer (software as a fallback).
    bool headless = false;
    // Frame size in pixels; unset: 640x1136 headless, 9:16 fitted to the display in a window.
    std::optional<Size> frameSize;
    std::string title = "blib";
    // Skip the OpenGL renderer (for checking the fallback).
    bool forceSoftware = false;
    // Where the window's top-left corner goes on the desktop; unset, or off every display: centred.
    std::optional<Vec2> position;
    // Fills the monitor the window opens on.
    bool fullscreen = false;
};

// A window's place on the desktop, as it is when not fullscreen, and whether it is fullscreen now.
struct WindowState {
    int x = 0, y = 0, width = 0, height = 0;
    bool fullscreen = false;
};

// The desktop view over SDL2: a window (or an offscreen surface), its renderer, and the platform's
// input turned into the engine's: the left mouse button is touch 0 in design units, keys are KeyCodes
// (Escape, and Backspace when no text field is focused, are the phone's back key), game controllers'
// buttons are the keys InputBindings binds them to, the wheel is a MouseWheel event, window state changes
// go to the app-state handler, typed text to the focused text field, Alt+Enter is heard as F11.
//
// The window can be resized and made fullscreen. Its frame is the drawable in pixels (more than the
// window's size in points on a HiDPI screen); the director's fit area is the part of it that shows the
// design, and a resize fits the design again at once, so the mouse maps to the new place from the next
// event on.
class SdlView final : public View {
public:
    // Null when SDL cannot give a window or a renderer; the reason is in lastError().
    static std::unique_ptr<SdlView> create(const SdlViewOptions& options);
    static const std::string& lastError();
    ~SdlView() override;

    Size getFrameSize() const override { return m_frame; }
    bool pollEvents() override;
    void waitEvents(double seconds) override;
    void present() override;
    bool isHeadless() const override { return m_headless; }
    Renderer* getRenderer() override;
    void setDesignResolution(Size design, Rect area) override;

    // Handles one SDL event as pollEvents() does; false when it asks to quit.
    bool handleEvent(const SDL_Event& event);
    // Called with false when the app goes to the background (minimised, focus lost), true when it is back.
    void setAppStateHandler(std::function<void(bool foreground)> handler) { m_appState = std::move(handler); }
    // Writes the last drawn frame as PNG; false when it cannot be read or written.
    bool saveScreenshot(const std::string& path);
    // A point in the window (SDL's mouse coordinates: points, top-left origin) in design units.
    Vec2 pixelToDesign(Vec2 px) const;
    // Fullscreen on the monitor the window is on (the desktop's own mode), or back to the window.
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!isFullscreen()); }
    bool isFullscreen() const;
    // What to remember of the window for the next launch.
    WindowState windowState() const;
    // Asks for a new window size in points (as a player dragging its edge would).
    void resizeWindow(int width, int height);
    // The left mouse button as the platform would report it, at a window point (points, top-left).
    enum class Mouse { Down, Move, Up };
    void simulateMouse(Mouse what, int x, int y);
    // "opengl", "software", ...
    std::string rendererName() const;
    // Whether present() waits for the display (a window on the OpenGL renderer, usually).
    bool isVsync() const { return m_vsync; }
    SdlRenderer* sdlRenderer() const { return m_renderer.get(); }
    // The game controllers open now (0 without controller support).
    size_t padCount() const;

private:
    SdlView() = default;
    void setForeground(bool foreground);
    // Reads the window's sizes again after it changed and fits the design to them.
    void windowResized();
    // Keeps where the window's frame is now, for windowState().
    void rememberPlace();

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    std::unique_ptr<SdlGamepad> m_pads;  // null when SDL has no game controller support here
    std::unique_ptr<SubBufferPresenter> m_subBuffer;  // null: frames are presented with a swap
    Size m_frame;         // the drawable, in pixels
    Size m_windowPoints;  // the window, in SDL's window coordinates (points)
    Rect m_area;          // the part of the frame that shows the design
    WindowState m_windowed;  // the last place and size the window had when it was not fullscreen
    bool m_headless = false;
    bool m_vsync = false;
    bool m_mouseDown = false;
    bool m_foreground = true;
    std::function<void(bool)> m_appState;
};

}  // namespace blib
