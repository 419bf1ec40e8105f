#include "game/ui/QuitConfirm.h"

#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

bool QuitConfirm::init() {
    if (!initConfirm()) return false;
    m_tag = PAGE_QUIT_CONFIRM;
    Pages::getInstance()->reg(m_tag, this);
    addGiveUpTexts("tt_quit");
    return true;
}

// Closing cleaned the pulse up with the page's other actions.
void QuitConfirm::onEnter() {
    Confirm::onEnter();
    Helper::runButtonAction(m_cancel, 1.0f);
}
