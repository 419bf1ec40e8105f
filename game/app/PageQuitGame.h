#pragma once
#include <functional>

#include "engine/core/Node.h"

namespace blib {
class Ref;
}

// The framed "quit the game?" question. Shown on the start page in two roles: as the game's own quit page
// (distribution "logo_type" 1), whose confirm ends the game, and as the desktop's publisher exit
// confirmation, which only reports the answer. No registered page; it blocks no touches.
class PageQuitGame : public blib::Node {
public:
    using Answer = std::function<void(bool yes)>;
    static constexpr const char* kName = "quitPage";

    static PageQuitGame* create();
    bool init() override;

    void onClickYes(blib::Ref* sender);
    void onClickNo(blib::Ref* sender);

    // A new quit page at the centre of `startPage`, added as its child.
    static PageQuitGame* showOn(blib::Node* startPage);
    // The same question, which only hands the choice to `answer` (once) and then goes away.
    static PageQuitGame* askOn(blib::Node* startPage, Answer answer);

private:
    PageQuitGame() = default;
    Answer m_answer;
};
