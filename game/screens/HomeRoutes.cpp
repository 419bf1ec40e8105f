#include "game/screens/HomeRoutes.h"

#include "engine/core/EventListener.h"
#include "engine/widgets/Button.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

// Each page is reached through its own header when that header is in the tree; without it the call is only
// recorded (s_lastReached false), so that the map builds and can be tested before every page has landed.
#if __has_include("game/screens/PageStageEnter.h")
#include "game/screens/PageStageEnter.h"
#define HOME_HAS_STAGE_ENTER 1
#endif
#if __has_include("game/screens/PageUnlockStage.h")
#include "game/screens/PageUnlockStage.h"
#define HOME_HAS_UNLOCK_STAGE 1
#endif
#if __has_include("game/screens/PageSign.h")
#include "game/screens/PageSign.h"
#define HOME_HAS_SIGN 1
#endif
#if __has_include("game/screens/PageItem.h")
#include "game/screens/PageItem.h"
#define HOME_HAS_ITEM 1
#endif
#if __has_include("game/screens/PageCDKey.h")
#include "game/screens/PageCDKey.h"
#define HOME_HAS_CDKEY 1
#endif
#if __has_include("game/screens/PageDebug.h")
#include "game/screens/PageDebug.h"
#define HOME_HAS_DEBUG 1
#endif
#if __has_include("game/screens/TutorialMgr.h")
#include "game/screens/TutorialMgr.h"
#define HOME_HAS_TUTORIAL 1
#endif
#if __has_include("game/app/PageOption.h")
#include "game/app/PageOption.h"
#define HOME_HAS_OPTIONS 1
#endif
#if __has_include("game/app/PageQuitGame.h")
#include "game/app/PageQuitGame.h"
#define HOME_HAS_QUIT 1
#endif
#if __has_include("game/battle/Battle.h")
#include "game/battle/Battle.h"
#define HOME_HAS_BATTLE 1
#endif

std::string HomeRoutes::s_lastCall;
bool HomeRoutes::s_lastReached = false;

void HomeRoutes::note(const std::string& call, bool reached) {
    s_lastCall = call;
    s_lastReached = reached;
}

void HomeRoutes::openStageEnter(unsigned stageId) {
#ifdef HOME_HAS_STAGE_ENTER
    PageStageEnter* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    if (page) page->setStage(int(stageId));
    note("stage_enter " + std::to_string(stageId), page != nullptr);
#else
    note("stage_enter " + std::to_string(stageId), false);
#endif
}

void HomeRoutes::openUnlockStage(unsigned idx) {
#ifdef HOME_HAS_UNLOCK_STAGE
    PageUnlockStage* page = Pages::getInstance()->open<PageUnlockStage>(PAGE_UNLOCK_STAGE);
    if (page) page->updateWithIdx(idx);
    note("unlock_stage " + std::to_string(idx), page != nullptr);
#else
    note("unlock_stage " + std::to_string(idx), false);
#endif
}

void HomeRoutes::openSign() {
#ifdef HOME_HAS_SIGN
    note("sign", Pages::getInstance()->open<PageSign>(PAGE_SIGN) != nullptr);
#else
    note("sign", false);
#endif
}

void HomeRoutes::openItem() {
#ifdef HOME_HAS_ITEM
    note("item", Pages::getInstance()->open<PageItem>(PAGE_ITEM) != nullptr);
#else
    note("item", false);
#endif
}

void HomeRoutes::openCDKey() {
#ifdef HOME_HAS_CDKEY
    note("cdkey", Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY) != nullptr);
#else
    note("cdkey", false);
#endif
}

void HomeRoutes::openDebug() {
#ifdef HOME_HAS_DEBUG
    note("debug", Pages::getInstance()->open<PageDebug>(PAGE_DEBUG) != nullptr);
#else
    note("debug", false);
#endif
}

void HomeRoutes::toggleOptions(blib::Node* optionsButton) {
#ifdef HOME_HAS_OPTIONS
    PageOption::toggleOn(optionsButton);
    note("options", PageOption::s_instance != nullptr);
#else
    (void)optionsButton;
    note("options", false);
#endif
}

void HomeRoutes::pointAtFirstStage(blib::Node* parent, const blib::Vec2& position) {
    const std::string call = "tutorial 0 " + std::to_string(int(position.x)) + "," + std::to_string(int(position.y));
#ifdef HOME_HAS_TUTORIAL
    TutorialMgr* tutorial = TutorialMgr::getInstance();
    note(call, tutorial && tutorial->play(parent, 0, position) != nullptr);
#else
    (void)parent;
    note(call, false);
#endif
}

void HomeRoutes::showQuitPage(blib::Node* startPage) {
#ifdef HOME_HAS_QUIT
    note("quit_page", PageQuitGame::showOn(startPage) != nullptr);
#else
    (void)startPage;
    note("quit_page", false);
#endif
}

void HomeRoutes::preloadBattle() {
#ifdef HOME_HAS_BATTLE
    Battle::load();
#endif
}
