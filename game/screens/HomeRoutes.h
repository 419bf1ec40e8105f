#pragma once
#include <string>

#include "engine/core/Types.h"

namespace blib {
class Node;
}

// Where the home map and the start page hand over to pages built elsewhere (stage entry, gate unlock,
// sign-in, item page, coupons, options, debug page, quit page, tutorial, the level's preload). The last
// call is kept for the dump and for tests.
class HomeRoutes final {
public:
    static void openStageEnter(unsigned stageId);
    static void openUnlockStage(unsigned idx);
    static void openSign();
    static void openItem();
    static void openCDKey();
    static void openDebug();
    // The options panel on the options button: made and attached, or folded when it is already there.
    static void toggleOptions(blib::Node* optionsButton);
    // The tutorial's pointer at the first stage (step 0), `position` in `parent`'s space.
    static void pointAtFirstStage(blib::Node* parent, const blib::Vec2& position);
    static void showQuitPage(blib::Node* startPage);
    static void preloadBattle();

    // The last hand-over, as "what argument" (e.g. "stage_enter 3"), and whether it reached a page.
    static std::string s_lastCall;
    static bool s_lastReached;

private:
    static void note(const std::string& call, bool reached);
};
