/*
 * Builds a toggle from a box sprite and a mark sprite, either of which may be absent, and flips it
 * on a click. A click goes through setSelected() and then reports to m_onSelect, while calling
 * setSelected() directly changes the state without a report.
 */
#include "engine/widgets/CheckBox.h"

#include "engine/core/RefPtr.h"

namespace blib {
namespace {
Sprite* picture(const std::string& name, TextureResType type) {
    if (name.empty()) return nullptr;
    return type == TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
}
}  // namespace

CheckBox* CheckBox::create(const std::string& box, const std::string& mark, TextureResType type) {
    auto* c = new CheckBox();
    c->init();
    c->autorelease();
    c->setCascadeColorEnabled(true);
    c->setCascadeOpacityEnabled(true);
    c->m_box = picture(box, type);
    c->m_mark = picture(mark, type);
    if (c->m_box) {
        c->setContentSize(c->m_box->getContentSize());
        c->addChild(c->m_box, -1);
    } else if (c->m_mark) {
        // Without a box the mark gives the size, so there is still an area to touch.
        c->setContentSize(c->m_mark->getContentSize());
    }
    const Vec2 centre(c->m_contentSize.width / 2, c->m_contentSize.height / 2);
    if (c->m_box) c->m_box->setPosition(centre);
    if (c->m_mark) {
        c->m_mark->setPosition(centre);
        c->m_mark->setVisible(false);
        c->addChild(c->m_mark, -1);
    }
    c->setTouchEnabled(true);
    return c;
}

void CheckBox::setSelected(bool on) {
    m_selected = on;
    if (m_mark) m_mark->setVisible(on);
}

void CheckBox::onClicked() {
    // The callback may remove the check box from its parent; this reference keeps it alive until
    // the method returns.
    RefPtr<CheckBox> keep(this);
    // Flipped before the callback, which therefore sees the new state: clicking an unselected box
    // reports SELECTED.
    setSelected(!m_selected);
    if (m_onSelect) m_onSelect(this, m_selected ? EventType::SELECTED : EventType::UNSELECTED);
}

}  // namespace blib
