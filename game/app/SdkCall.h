#pragma once
#include <functional>

// The bridge to the publisher SDK.
class SdkCall final {
public:
    // Stores the publisher's music flag as the "Music" setting (every launch).
    static void init();
    static void viewMoreGames();
    // Shows the publisher's exit confirmation; `onConfirmed` runs only when the player confirms.
    static void exit(std::function<void()> onConfirmed);
};
