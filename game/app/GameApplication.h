#pragma once
#include "engine/core/Application.h"

// The game's application object: what the game does when the host starts it, sends it to the background,
// brings it back, and shuts it down.
class GameApplication final : public blib::Application {
public:
    GameApplication() = default;
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Fits the design space to the surface: 640 units wide on surfaces narrower than 2:3, 960 high on wider
    // ones, exactly 640 × 960 at 2:3.
    static void AdjustScreen();
    // Configures the sharing kit's two WeChat targets.
    static void initPlatformConfig();
    // Launch step 12: ends a sign-in cycle that a missed day broke or that was completed on an earlier day.
    // `today` is the game clock's day number.
    static void resetDailySignIn(unsigned today);

private:
    static void installShutdownHooks();
};

// The design size the fit gives for a frame of the given size (pixels).
struct DesignSize {
    float width, height;
};
DesignSize designSizeForFrame(float frameWidth, float frameHeight);
// The part of a desktop frame the game plays in: the whole frame up to the shape 640:1136, the height the
// level's board and tray take at the design width; a wider frame plays in a centred area of that shape
// (the view fills the rest with the scene's edges), so that the HUD and the tray keep their phone places.
DesignSize playAreaForFrame(float frameWidth, float frameHeight);

// Copies the asset `name` into the writable folder unless a file of that name is already there.
void copyFileToWritablePath(const char* name);
