#pragma once
#include <functional>

// The bridge to the publisher SDK.
class SdkCall final {
public:
    // Stores the publisher's music flag as the "Music" setting (every launch).
    static void init();
    // False when nothing could be shown (no browser could be opened).
    static bool viewMoreGames();
    // Shows the publisher's exit confirmation; `onConfirmed` runs only when the player confirms.
    static void exit(std::function<void()> onConfirmed);
};
