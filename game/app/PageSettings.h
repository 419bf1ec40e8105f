#pragma once
#include <string>
#include <vector>

#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Label;
}  // namespace blib

// The settings panel of the map's options: the accessibility switches (reduced motion, high contrast,
// kept in the save data) and where the save lives, with its backups and how to export it. Opened over
// whatever is on screen; it is no registered page. Its close button (or Escape) takes it away.
class PageSettings final : public Dialog {
public:
    // One panel on the running scene (a second call while one is shown returns it); null with no scene.
    static PageSettings* open();
    static PageSettings* current() { return s_current; }

    bool init() override;
    void onExit() override;
    void close(Done done) override;

    // `text` broken into lines that each fit `maxWidth` at `fontSize` (at '/' where it can, anywhere in a
    // part that is wider on its own), at most `maxLines`; a text that needs more is set smaller.
    struct Wrapped {
        std::vector<std::string> lines;
        float fontSize = 0;
    };
    static Wrapped wrapPath(const std::string& text, float fontSize, float maxWidth, size_t maxLines);

    static constexpr int kZOrder = 5000;

private:
    friend class Dialog;  // openOnce builds the page
    PageSettings() = default;
    void addSwitch(const char* title, const char* detail, float y, bool on, void (*set)(bool));
    void addSaveInfo(float y);
    static PageSettings* s_current;
};
