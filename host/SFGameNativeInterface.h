#pragma once
#include <functional>

// The publisher library's native interface, as the game calls it. On desktop the music flag comes from
// the settings, further games open the settings' URL in the browser, and the exit confirmation is a page
// of the game's own (headless: a scripted answer, yes unless a test queued another).

class SFNativeGameExitCallBack {
public:
    virtual ~SFNativeGameExitCallBack() = default;
    // `exit` is true when the player confirmed.
    virtual void onGameExit(bool exit) = 0;
};

class SFGameNativeInterface final {
public:
    // Puts the question on the screen and calls `answer` once with the player's choice.
    using ExitQuestion = std::function<void(std::function<void(bool yes)> answer)>;

    static bool isMusicEnabled();
    // False when no browser could be opened (or no page is set): nothing was shown.
    static bool viewMoreGames();
    // Takes ownership of the callback (replacing and deleting an earlier one).
    static void setSFGameExitCallBack(SFNativeGameExitCallBack* callback);
    // The game's page that asks the exit question. With none installed the answer is no: a question that
    // cannot be asked is never taken as a yes.
    static void setExitQuestion(ExitQuestion question);
    // Shows the exit confirmation; the registered callback hears the answer.
    static void onExit();
};
