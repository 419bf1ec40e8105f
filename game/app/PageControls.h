#pragma once
#include "game/ui/Dialog.h"

// The controls panel: the bindings table as the player reads it, what each key and controller button
// does in a level and on the pages. Opened from the map's options and from the pause page, over whatever
// is on screen; it is no registered page. Its close button (or Escape) takes it away.
class PageControls final : public Dialog {
public:
    // Opens one panel on the running scene (a second call while one is shown does nothing); null when
    // there is no scene.
    static PageControls* open();
    static PageControls* current() { return s_current; }

    bool init() override;
    void onExit() override;
    void close(Done done) override;

    static constexpr int kZOrder = 5000;

private:
    friend class Dialog;  // openOnce builds the page
    PageControls() = default;
    void addRows();
    static PageControls* s_current;
};
