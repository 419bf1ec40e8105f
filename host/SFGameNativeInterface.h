#pragma once

// The publisher library's native interface, as the game calls it. On desktop the music flag comes from
// the settings, further games open the settings' URL in the browser, and the exit confirmation is a yes/no
// message box (headless: yes).

class SFNativeGameExitCallBack {
public:
    virtual ~SFNativeGameExitCallBack() = default;
    // `exit` is true when the player confirmed.
    virtual void onGameExit(bool exit) = 0;
};

class SFGameNativeInterface final {
public:
    static bool isMusicEnabled();
    // False when no browser could be opened (or no page is set): nothing was shown.
    static bool viewMoreGames();
    // Takes ownership of the callback (replacing and deleting an earlier one).
    static void setSFGameExitCallBack(SFNativeGameExitCallBack* callback);
    // Shows the exit confirmation; the registered callback hears the answer.
    static void onExit();
};
