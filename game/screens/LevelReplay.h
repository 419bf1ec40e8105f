#pragma once
#include <functional>

class Battle;
class Dialog;

// Playing the level again from a page over it (the pause and win pages).
class LevelReplay final {
public:
    // Builds `level`'s stage afresh behind the loading overlay; once it is built, the old level leaves,
    // the new one opens with `flag` (Battle::scene's) and `page` closes. A stage that cannot be built
    // hides the overlay again and calls `noStage` (when given); no level, or one without a stage, does
    // nothing. `page` listens for the build and must stay open until then, as the overlay ensures.
    static void start(Dialog* page, Battle* level, bool flag, const std::function<void()>& noStage = {});
};
