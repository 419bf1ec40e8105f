#pragma once
#include "engine/core/Node.h"

namespace blib {
class Ref;
}

// The framed "quit the game?" question shown on the start page after the publisher's exit confirmation
// (distribution "logo_type" 1). No registered page; it blocks no touches.
class PageQuitGame : public blib::Node {
public:
    static PageQuitGame* create();
    bool init() override;

    void onClickYes(blib::Ref* sender);
    void onClickNo(blib::Ref* sender);

    // A new quit page at the centre of `startPage`, added as its child.
    static PageQuitGame* showOn(blib::Node* startPage);

private:
    PageQuitGame() = default;
};
