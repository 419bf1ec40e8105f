#include "game/ui/ReplayConfirm.h"

#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

bool ReplayConfirm::init() {
    if (!initConfirm()) return false;
    m_tag = PAGE_REPLAY_CONFIRM;
    Pages::getInstance()->reg(m_tag, this);
    addGiveUpTexts("tt_restart");
    return true;
}

// Closing cleaned the pulse up with the page's other actions.
void ReplayConfirm::onEnter() {
    Confirm::onEnter();
    Helper::runButtonAction(m_cancel, 1.0f);
}
