/*
 * Turns touches on a scene node into a pressed state, clicks and callbacks. updateListener() keeps
 * one touch listener in step with the touch flag and the running scene, and that listener passes
 * touches to the onTouch methods. These share m_highlighted and m_scrolledAway, which carry the
 * press from its beginning to its end. They also forward each phase to the nearest enclosing
 * ScrollView, so that it can follow the finger.
 */
#include "engine/widgets/Widget.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/RefPtr.h"
#include "engine/widgets/ScrollView.h"

namespace blib {

Widget::Widget() { m_anchorPoint = {0.5f, 0.5f}; }

Widget::~Widget() {
    if (m_listener) {
        // The listener's callbacks capture a raw this, so it has to leave the dispatcher before
        // the widget is gone.
        if (Director::exists()) Director::getInstance()->getEventDispatcher()->removeEventListener(m_listener);
        m_listener->release();
    }
}

void Widget::setTouchEnabled(bool on) {
    m_touchEnabled = on;
    updateListener();
}

void Widget::setEnabled(bool on) {
    m_enabled = on;
    // Ends a press in progress; a touch that lifts while the widget is disabled gives no click.
    if (!on) setHighlighted(false);
}

void Widget::setSwallowTouches(bool on) {
    m_swallow = on;
    if (m_listener) m_listener->setSwallowTouches(on);
}

void Widget::onEnter() {
    Node::onEnter();
    updateListener();
}

void Widget::onExit() {
    setHighlighted(false);
    Node::onExit();
    // Comes after the base call because updateListener() decides by m_running, which belongs to
    // Node.
    updateListener();
}

// A listener exists exactly while the widget is touch-enabled and in the running scene, so that a
// clean-up that removed it leaves nothing stale when the widget is added again.
void Widget::updateListener() {
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool want = m_touchEnabled && m_running;
    if (want && !m_listener) {
        m_listener = EventListenerTouchOneByOne::create();
        m_listener->retain();
        m_listener->setSwallowTouches(m_swallow);
        m_listener->onTouchBegan = [this](Touch* t, void*) {
            // A callback may remove the widget from its parent; this reference keeps it alive
            // until the handler returns.
            RefPtr<Widget> keep(this);
            return onTouchBegan(t);
        };
        m_listener->onTouchMoved = [this](Touch* t, void*) {
            RefPtr<Widget> keep(this);
            onTouchMoved(t);
        };
        m_listener->onTouchEnded = [this](Touch* t, void*) {
            RefPtr<Widget> keep(this);
            onTouchEnded(t);
        };
        m_listener->onTouchCancelled = [this](Touch* t, void*) {
            RefPtr<Widget> keep(this);
            onTouchCancelled(t);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(m_listener, this);
    } else if (!want && m_listener) {
        dispatcher->removeEventListener(m_listener);
        m_listener->release();
        m_listener = nullptr;
    } else if (m_listener && !m_listener->isRegistered()) {
        // The listener object is still held but no longer registered, so it is added again instead
        // of being rebuilt.
        dispatcher->addEventListenerWithSceneGraphPriority(m_listener, this);
    }
}

bool Widget::hitTest(const Vec2& world) const {
    // Testing in node space makes the check follow the widget's own position, scale and rotation.
    const Vec2 p = convertToNodeSpace(world);
    return Rect(Vec2(), m_contentSize).containsPoint(p);
}

bool Widget::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

ScrollView* Widget::scrollAncestor() const {
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* s = dynamic_cast<ScrollView*>(n)) return s;
    return nullptr;
}

void Widget::setHighlighted(bool on) {
    // onPressStateChanged() therefore hears only real changes, although every move calls this
    // method.
    if (on == m_highlighted) return;
    m_highlighted = on;
    onPressStateChanged(on);
}

bool Widget::onTouchBegan(Touch* touch) {
    if (!m_enabled || !m_touchEnabled || !isVisibleInTree() || !hitTest(touch->getLocation())) return false;
    ScrollView* scroll = scrollAncestor();
    if (scroll && !scroll->hitTest(touch->getLocation())) return false;  // scrolled out of sight
    m_scrolledAway = false;
    setHighlighted(true);
    if (scroll) scroll->interceptTouch(TouchEventType::BEGAN, touch);
    if (m_touchCallback) m_touchCallback(this, TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    ScrollView* scroll = scrollAncestor();
    if (scroll) {
        scroll->interceptTouch(TouchEventType::MOVED, touch);
        // Stays set until the next touch begins: a finger that moves 10 units and returns to its
        // start still does not click. Outside a scroll view no distance limit applies.
        if ((touch->getLocation() - touch->getStartLocation()).length() > SCROLL_THRESHOLD) m_scrolledAway = true;
    }
    // Sliding off the widget releases it and sliding back presses it again, unless the touch has
    // become a scroll.
    setHighlighted(!m_scrolledAway && m_enabled && hitTest(touch->getLocation()));
    if (m_touchCallback) m_touchCallback(this, TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch) {
    if (ScrollView* scroll = scrollAncestor()) scroll->interceptTouch(TouchEventType::ENDED, touch);
    // Read before the next line clears the highlight, which is what decides whether this was a
    // click.
    const bool click = m_highlighted && m_enabled;
    setHighlighted(false);
    if (!click) {
        // A touch that lifts off the widget or after a scroll reaches the callback as CANCELED, so
        // ENDED always means a click.
        if (m_touchCallback) m_touchCallback(this, TouchEventType::CANCELED);
        return;
    }
    onClicked();
    if (m_touchCallback) m_touchCallback(this, TouchEventType::ENDED);
    if (m_clickCallback) m_clickCallback(this);
}

void Widget::onTouchCancelled(Touch* touch) {
    if (ScrollView* scroll = scrollAncestor()) scroll->interceptTouch(TouchEventType::CANCELED, touch);
    setHighlighted(false);
    if (m_touchCallback) m_touchCallback(this, TouchEventType::CANCELED);
}

}  // namespace blib
