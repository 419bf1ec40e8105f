/*
 * Hands control to other pages and records each attempt. Most routes ask Pages to open a page by
 * its tag, pass on the argument if a page came back, and then call note() with a short text and
 * whether the page was reached. The options, tutorial and quit routes go through their own classes
 * but are noted the same way. The battle preload leaves the record untouched.
 */
#include "game/screens/HomeRoutes.h"

#include "engine/core/EventListener.h"
#include "engine/widgets/Button.h"
#include "game/app/PageOption.h"
#include "game/app/PageQuitGame.h"
#include "game/battle/Battle.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageDebug.h"
#include "game/screens/PageItem.h"
#include "game/screens/PageSign.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PageUnlockStage.h"
#include "game/screens/TutorialMgr.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

std::string HomeRoutes::s_lastCall;
bool HomeRoutes::s_lastReached = false;

void HomeRoutes::note(const std::string& call, bool reached) {
    s_lastCall = call;
    s_lastReached = reached;
}

void HomeRoutes::openStageEnter(unsigned stageId) {
    PageStageEnter* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    // Opening may yield no page; the id is then not delivered, yet the attempt is still noted, as
    // "stage_enter 3" with false for stage 3.
    if (page) page->setStage(int(stageId));
    note("stage_enter " + std::to_string(stageId), page != nullptr);
}

void HomeRoutes::openUnlockStage(unsigned idx) {
    PageUnlockStage* page = Pages::getInstance()->open<PageUnlockStage>(PAGE_UNLOCK_STAGE);
    if (page) page->updateWithIdx(idx);
    note("unlock_stage " + std::to_string(idx), page != nullptr);
}

void HomeRoutes::openSign() {
    note("sign", Pages::getInstance()->open<PageSign>(PAGE_SIGN) != nullptr);
}

void HomeRoutes::openItem() {
    note("item", Pages::getInstance()->open<PageItem>(PAGE_ITEM) != nullptr);
}

void HomeRoutes::openCDKey() {
    note("cdkey", Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY) != nullptr);
}

void HomeRoutes::openDebug() {
    note("debug", Pages::getInstance()->open<PageDebug>(PAGE_DEBUG) != nullptr);
}

void HomeRoutes::toggleOptions(blib::Node* optionsButton) {
    PageOption::toggleOn(optionsButton);
    // Read after the toggle, so the flag tells whether a panel instance exists once the toggle has
    // returned.
    note("options", PageOption::s_instance != nullptr);
}

void HomeRoutes::pointAtFirstStage(blib::Node* parent, const blib::Vec2& position) {
    // The casts drop the fraction toward zero: position (120.7, 45.2) is noted as "tutorial 0
    // 120,45".
    const std::string call = "tutorial 0 " + std::to_string(int(position.x)) + "," + std::to_string(int(position.y));
    TutorialMgr* tutorial = TutorialMgr::getInstance();
    // Without a tutorial manager, play() is skipped and the call is noted as not reached.
    note(call, tutorial && tutorial->play(parent, 0, position) != nullptr);
}

void HomeRoutes::showQuitPage(blib::Node* startPage) {
    note("quit_page", PageQuitGame::showOn(startPage) != nullptr);
}

void HomeRoutes::preloadBattle() {
    Battle::load();
}
