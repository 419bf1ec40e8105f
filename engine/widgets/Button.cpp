/*
 * Shows one of up to three child sprites to match the button's state. Loading a picture turns a
 * name into a frame and puts it in a slot; that, enabling and press changes lead to refresh(),
 * which picks the visible sprite and its scale. The slots are plain pointers to children kept
 * alive by the node tree, so a slot must be cleared when its sprite is removed.
 */
#include "engine/widgets/Button.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace blib {
namespace {
SpriteFrame* frameFor(const std::string& name, TextureResType type) {
    if (name.empty()) return nullptr;
    if (type == TextureResType::PLIST) return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    Texture2D* t = TextureCache::getInstance()->addImage(name);
    // A plain file becomes a frame covering the whole texture, so both kinds of source look alike
    // to load().
    return t ? SpriteFrame::create(t, Rect(Vec2(), t->getContentSize())) : nullptr;
}

// Sets `slot` to a picture of `frame` (made on first use, a child of `owner`), or hides it.
void load(Node* owner, Sprite*& slot, SpriteFrame* frame) {
    if (!frame) {
        if (slot) slot->setVisible(false);
        return;
    }
    if (!slot) {
        slot = Sprite::createWithSpriteFrame(frame);
        owner->addChild(slot, -1);
    } else {
        slot->setSpriteFrame(frame);
    }
}
}  // namespace

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    auto* b = new Button();
    b->init();
    b->autorelease();
    b->loadTextureNormal(normal, type);
    b->loadTexturePressed(pressed, type);
    b->loadTextureDisabled(disabled, type);
    return b;
}

bool Button::init() {
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setTouchEnabled(true);
    return true;
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    SpriteFrame* f = frameFor(name, type);
    load(this, m_normal, f);
    // The normal picture alone sets the button's size; the other two are merely centred in it. A
    // name that finds nothing leaves the size as it was.
    if (m_normal && f) setContentSize(f->getOriginalSize());
    refresh();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    SpriteFrame* f = frameFor(name, type);
    if (!f && !m_pressed) return;
    load(this, m_pressed, f);
    // refresh() takes any non-null slot as an available picture, so a sprite that was merely
    // hidden would appear again on the next press. Removal may also free it, hence the null.
    if (!f && m_pressed) {
        m_pressed->removeFromParent();
        m_pressed = nullptr;
    }
    refresh();
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    SpriteFrame* f = frameFor(name, type);
    if (!f && !m_disabled) return;
    load(this, m_disabled, f);
    // Cleared for the same reason as the pressed slot: a disabled button then falls back to its
    // normal picture.
    if (!f && m_disabled) {
        m_disabled->removeFromParent();
        m_disabled = nullptr;
    }
    refresh();
}

void Button::setEnabled(bool on) {
    Widget::setEnabled(on);
    // Runs after the base class has taken the change, because refresh() reads m_enabled.
    refresh();
}

void Button::onPressStateChanged(bool) { refresh(); }

// Shows the one picture that fits the state, centred; the zoom applies to the normal picture only.
void Button::refresh() {
    const Vec2 centre(m_contentSize.width / 2, m_contentSize.height / 2);
    for (Sprite* s : {m_normal, m_pressed, m_disabled})
        if (s) {
            s->setPosition(centre);
            s->setVisible(false);
        }
    Sprite* shown = m_normal;
    float zoom = 1;
    // Disabled comes before pressed, and a pressed picture before the zoom. With the default scale
    // the zoom is 1 + 0.1 = 1.1; with -0.1 it is 0.9.
    if (!m_enabled && m_disabled) {
        shown = m_disabled;
    } else if (m_highlighted && m_pressed) {
        shown = m_pressed;
    } else if (m_highlighted && m_pressedAction) {
        zoom = 1 + m_zoomScale;
    }
    // Set on each refresh, so the zoom ends with the press. This overwrites a scale set on the
    // normal sprite from outside.
    if (m_normal) m_normal->setScale(shown == m_normal ? zoom : 1);
    if (shown) shown->setVisible(true);
}

}  // namespace blib
