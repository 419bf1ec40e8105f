/*
 * Builds the two-button confirmation on a style 6 dialog and turns its clicks into events. The
 * cancel button and the corner button share one handler, so both report a cancel, and either
 * answer closes the page before its event is fired.
 */
#include "game/ui/Confirm.h"

#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"

namespace {
// The label picture at the centre of a button's image, so that it follows the image's pressed look.
void label(blib::Button* button, const char* frame) {
    blib::Sprite* image = button->getRendererNormal();
    // A button without a normal image carries the label itself.
    blib::Node* on = image ? static_cast<blib::Node*>(image) : button;
    const blib::Size s = on->getContentSize();
    Helper::addSprite(on, frame, {s.width / 2, s.height / 2});
}
}  // namespace

bool Confirm::initConfirm() {
    if (!Dialog::init(6)) return false;
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    // Offsets are from the panel's centre: style 6 is 510 by 500, so the half sizes are 255 and
    // 250 and this button sits at (225, 220).
    m_closeButton = Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickCancel(s); },
                                      {hw - 30, hh - 30});
    m_closeButton->setScale(0.8f);
    m_confirm = Helper::addButton(m_panel, "bt_7", [this](blib::Ref* s) { onClickConfirm(s); }, {0, 50});
    label(m_confirm, "tb_ok");
    m_cancel = Helper::addButton(m_panel, "bt_6", [this](blib::Ref* s) { onClickCancel(s); }, {0, -100});
    label(m_cancel, "tb_cancel");
    Helper::runButtonAction(m_cancel, 1.0f);
    return true;
}

void Confirm::addGiveUpTexts(const char* title) {
    // Needs initConfirm() first, as it moves the buttons made there: they go down from 50 and -100
    // to make room for the pictures at 100 and 10.
    Helper::addSprite(m_panel, title, {0, m_panelHalf.y});
    Helper::addSprite(m_panel, "ii_lifebroken", {0, 100});
    Helper::addSprite(m_panel, "confirm_1", {0, 10});
    m_confirm->setPosition(0, -80);
    m_cancel->setPosition(0, -185);
}

bool Confirm::init() {
    if (!initConfirm()) return false;
    Pages::getInstance()->reg(PAGE_CONFIRM, this);
    return true;
}

// Closed first, so that a listener of the event that opens another page finds this one gone.
void Confirm::onClickConfirm(blib::Ref*) {
    close();
    Helper::fireEvent(EVT_CONFIRMED);
}

void Confirm::onClickCancel(blib::Ref*) {
    // Firing the event uses no member, so it does not depend on the page outliving close().
    close();
    Helper::fireEvent(EVT_CANCELLED);
}

void Confirm::close() {
    Pages::getInstance()->close(m_tag);
}
