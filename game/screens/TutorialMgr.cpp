/*
 * Decides whether a hint may show and lays it out. play refuses while a page is up, lets check
 * spend the step's flag, then fills a new page from getCfg. The page pointer it keeps blocks later
 * hints until forget clears it. The one manager lives from create_instance to destory_instance,
 * and getInstance gives null outside that span.
 */
#include "game/screens/TutorialMgr.h"

#include "game/progress/UserData.h"
#include "game/screens/PageTutorial.h"
#include "game/ui/Helper.h"

TutorialMgr* TutorialMgr::s_instance = nullptr;

TutorialMgr* TutorialMgr::create_instance() {
    if (!s_instance) s_instance = new TutorialMgr();
    return s_instance;
}

TutorialMgr* TutorialMgr::getInstance() { return s_instance; }

void TutorialMgr::destory_instance() {
    delete s_instance;
    s_instance = nullptr;
}

namespace {
// Spends `key` when it is still set (and `when` holds).
bool spend(UserData::Key key, bool when = true) {
    UserData* data = UserData::getInstance();
    // The condition is tested before the flag is cleared, so a step refused by `when` keeps its
    // flag for a later try.
    if (!data || !when || data->getValue(key) == 0) return false;
    data->setValue(key, 0);
    return true;
}

unsigned frontier() {
    UserData* data = UserData::getInstance();
    return data ? data->getCurStageIdx() : 0;
}
}  // namespace

bool TutorialMgr::check(int id) {
    switch (id) {
    case 0: return spend(UserData::Key::IsOnClickStage);
    // Passes only while the current stage index is 0, which is also what frontier gives without
    // player data; spend then refuses by itself.
    case 1: return spend(UserData::Key::IsUseOfProps, frontier() == 0);
    case 4: return spend(UserData::Key::IsBuyProps);
    case 5: return spend(UserData::Key::IsUnlockTheProps);
    default: return true;
    }
}

namespace {
constexpr float kStageEntryCloud = 0.6f;
}  // namespace

tutorialCfg TutorialMgr::getCfg(int id) {
    const blib::Vec2 helper{0, 150};
    switch (id) {
    case 0: return {"tt_1", {50, 100}, helper, 320, 70};
    // The stage entry's two hints: a smaller cloud over the best-score row, below the mode title and
    // above the items, trailing up from the item pointed at (the first item, or the third).
    case 1: return {"tt_2", {30, 40}, helper, 195, 34.75f, kStageEntryCloud};
    case 4: return {"tt_5", {-50, 100}, helper, 320, 110};
    case 5: return {"tt_6", {-30, 60}, helper, 195, 145.25f, kStageEntryCloud};
    default: return {};
    }
}

PageTutorial* TutorialMgr::play(blib::Node* parent, int id, const blib::Vec2& pos) {
    if (m_page || !check(id)) return nullptr;
    const tutorialCfg cfg = getCfg(id);
    PageTutorial* page = PageTutorial::create();
    if (!page) return nullptr;
    m_page = page;
    page->setPosition(0, 0);
    page->setText(cfg.text);
    page->setFocus(pos);
    page->setHelper(cfg.helperPos);
    page->setCloudScale(cfg.cloudScale);
    // The layout's offset counts from the pointed spot: for step 0, a spot at (200, 300) starts
    // the cloud at (250, 400).
    page->setCloud(pos + cfg.cloudOffset, cfg.distance, cfg.angle);
    page->setLocalZOrder(1000);
    if (!parent) {
        Helper::enterNotificationNode();
        parent = Helper::getNotificationNode();
    }
    parent->addChild(page);
    return page;
}

void TutorialMgr::forget(PageTutorial* page) {
    // Compared first, so a late call from an earlier page does not clear the hint now showing.
    if (m_page == page) m_page = nullptr;
}
