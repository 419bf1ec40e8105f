#pragma once
#include <functional>

#include "engine/core/Node.h"

// The desktop's share panel: the two WeChat targets and cancel, drawn by the game over the running scene
// (the phone shows the sharing kit's own panel). It claims every touch while it is up. No registered page.
class PageShareChooser final : public blib::Node {
public:
    // 0: WeChat chat, 1: WeChat timeline, -1: cancelled.
    using Chosen = std::function<void(int choice)>;
    static constexpr const char* kName = "shareChooser";

    // A new chooser on the running scene; null (and `chosen` not called) when there is no scene to show it on.
    static PageShareChooser* show(Chosen chosen);
    // Takes the choice, hands it on once and removes the page.
    void choose(int choice);

private:
    PageShareChooser() = default;
    bool build();
    Chosen m_chosen;
};
