/*
 * Restarts a level in two steps: it requests a new stage from the old one's id, then waits for the
 * built event to swap scenes and close the page.
 */
#include "game/screens/LevelReplay.h"

#include "engine/core/RefPtr.h"
#include "game/battle/Battle.h"
#include "game/board/Stage.h"
#include "game/ui/Dialog.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

void LevelReplay::start(Dialog* page, Battle* level, bool flag, const std::function<void()>& noStage) {
    if (!level || !level->stage) return;
    Pages* pages = Pages::getInstance();
    pages->showLoading();
    Stage* stage = Stage::create(level->stage->proto.id);
    if (!stage) {
        pages->hideLoading();
        if (noStage) noStage();
        return;
    }
    // Registered only after create() has returned, so the event has to come later than that. Until
    // then `page` and `level` are held as bare pointers.
    Helper::regEventListener(
        EVT_STAGE_BUILT,
        [page, level, stage, flag](blib::EventCustom*) {
            // Dropped first, so a later built event cannot run the swap again.
            Helper::unregEventListener(page, EVT_STAGE_BUILT);
            // The old level goes with its scene on the next frame, and the page with it.
            blib::RefPtr<Dialog> keep(page);
            Pages* pages = Pages::getInstance();
            pages->resume();
            level->leave(nullptr);
            pages->pushScene(Battle::scene(stage, flag));
            pages->hideLoading();
            page->close(nullptr);
        },
        page);
}
