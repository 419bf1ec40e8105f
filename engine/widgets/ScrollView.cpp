/*
 * Scrolls an inner node vertically inside a clipped view. Touches arrive directly or, from a
 * widget inside, through interceptTouch(), and both routes meet in beginDrag(), dragTo() and
 * endDrag(). On release endDrag() chooses between a timed return to the range, a glide and a stop,
 * and update() then advances the choice frame by frame. Drags, jumps and animation all move the
 * container through moveTo(), which applies the limits and fires the events.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"

namespace blib {
namespace {
// Inertia: the glide loses 1 − e^(−dt/τ) of its speed per step and stops below kStopSpeed.
constexpr float kInertiaTau = 0.35f;
constexpr float kStopSpeed = 15.0f;
// The release speed is the finger's travel over the last part of the drag.
constexpr double kSampleWindow = 0.1;
constexpr float kBounceBackTime = 0.25f;
// Past the edge the content follows the finger at this fraction.
constexpr float kOverscrollResistance = 0.5f;

double now() { return Director::getInstance()->getGameTime(); }
}  // namespace

ScrollView* ScrollView::create() {
    auto* s = new ScrollView();
    s->init();
    s->autorelease();
    return s;
}

bool ScrollView::init() {
    // Replaces the centred anchor set by Widget's constructor, so the view is placed by its
    // bottom-left corner.
    m_anchorPoint = {0, 0};
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    m_inner = Node::create();
    m_inner->setCascadeOpacityEnabled(true);
    m_inner->setCascadeColorEnabled(true);
    // The qualified call matters: this class's own addChild() forwards to m_inner, which would
    // make the container its own child.
    Node::addChild(m_inner, 0);
    setTouchEnabled(true);
    return true;
}

void ScrollView::onEnter() {
    Widget::onEnter();
    scheduleUpdate();
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (!m_inner) return;
    const Size inner = m_inner->getContentSize();
    // The container is never smaller than the view. That keeps minY() at or below 0, which
    // std::clamp needs for its bounds in moveTo(). A container 200 high in a view 300 high grows
    // to 300 and cannot scroll.
    m_inner->setContentSize(Size(std::max(inner.width, size.width), std::max(inner.height, size.height)));
    jumpToTop();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    m_inner->setContentSize(Size(std::max(size.width, m_contentSize.width), std::max(size.height, m_contentSize.height)));
    jumpToTop();
}

Size ScrollView::getInnerContainerSize() const { return m_inner->getContentSize(); }
Vec2 ScrollView::getInnerContainerPosition() const { return m_inner->getPosition(); }
// A view 300 high with a container 1000 high gives -700, so the offset runs from -700 (top) to 0
// (bottom).
float ScrollView::minY() const { return m_contentSize.height - m_inner->getContentSize().height; }

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    if (position == m_inner->getPosition()) return;
    m_inner->setPosition(position);
    fire(EventType::SCROLLING);
    fire(EventType::CONTAINER_MOVED);
}

void ScrollView::jumpToTop() { stopAutoScroll(); moveTo(minY(), false); }
void ScrollView::jumpToBottom() { stopAutoScroll(); moveTo(0, false); }
void ScrollView::jumpToPercentVertical(float percent) {
    stopAutoScroll();
    // With minY() at -700, 25 percent gives -700 * 0.75 = -525.
    moveTo(minY() * (1 - std::clamp(percent, 0.0f, 100.0f) / 100), false);
}
void ScrollView::scrollToTop(float seconds) { startAutoScroll(minY(), seconds); }
void ScrollView::scrollToBottom(float seconds) { startAutoScroll(0, seconds); }

void ScrollView::stopAutoScroll() {
    m_autoScrolling = false;
    m_velocity = 0;
}

void ScrollView::fire(EventType e) {
    if (m_onEvent) m_onEvent(this, e);
}

// Moves the container to y; a user's move past an edge is held at the edge unless bouncing is on.
void ScrollView::moveTo(float y, bool fromUser) {
    const float lo = minY(), hi = 0;
    if (!m_bounce || !fromUser) y = std::clamp(y, lo, hi);
    const float old = m_inner->getPositionY();
    // An unchanged position fires nothing, so a container resting at an edge does not repeat its
    // events.
    if (y == old) return;
    m_inner->setPositionY(y);
    fire(EventType::SCROLLING);
    fire(EventType::CONTAINER_MOVED);
    // Edge events fire on the step that arrives at or crosses the edge, not while the container
    // stays there. With lo = -700 and bouncing on, a drag from -690 to -710 fires BOUNCE_TOP, and
    // a further one to -715 fires no edge event.
    if (y <= lo && old > lo) fire(m_bounce && y < lo ? EventType::BOUNCE_TOP : EventType::SCROLL_TO_TOP);
    if (y >= hi && old < hi) fire(m_bounce && y > hi ? EventType::BOUNCE_BOTTOM : EventType::SCROLL_TO_BOTTOM);
}

void ScrollView::addChild(Node* child, int localZOrder) { m_inner->addChild(child, localZOrder); }

void ScrollView::removeChild(Node* child, bool cleanup) {
    // Children added through this class have m_inner as their parent. A request to remove the
    // container itself is ignored, because the other methods use m_inner without checking it.
    if (child && child->getParent() == m_inner)
        m_inner->removeChild(child, cleanup);
    else if (child != m_inner)
        Node::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { m_inner->removeAllChildrenWithCleanup(cleanup); }
Node* ScrollView::getChildByTag(int tag) const { return m_inner->getChildByTag(tag); }
Node* ScrollView::getChildByName(const std::string& name) const { return m_inner->getChildByName(name); }
void ScrollView::removeChildByTag(int tag, bool cleanup) { m_inner->removeChildByTag(tag, cleanup); }
void ScrollView::removeChildByName(const std::string& name, bool cleanup) {
    m_inner->removeChildByName(name, cleanup);
}

void ScrollView::beginDrag(Touch* touch) {
    m_touchId = touch->getId();
    m_dragging = true;
    // Start time and start point together let onTouchBegan() recognise a touch that a widget
    // inside has already handed over.
    m_dragStart = now();
    m_dragStartAt = touch->getStartLocation();
    m_lastTouchY = touch->getLocation().y;
    m_samples.clear();
    // A finger put down on a moving view halts it, and clearing m_velocity lets endDrag() start
    // from a standstill.
    stopAutoScroll();
    fire(EventType::SCROLLING_BEGAN);
}

void ScrollView::dragTo(Touch* touch) {
    // Only the finger that began the drag moves the content; others are ignored until it lifts.
    if (!m_dragging || touch->getId() != m_touchId || m_direction == Direction::NONE) return;
    float dy = touch->getLocation().y - m_lastTouchY;
    m_lastTouchY = touch->getLocation().y;
    const float y = m_inner->getPositionY();
    // The test uses the position before this move, so the step that crosses the edge counts in
    // full and later ones are halved: 10 units of finger travel become 5. The samples record the
    // halved value.
    if (m_bounce && (y < minY() || y > 0)) dy *= kOverscrollResistance;
    m_samples.push_back({now(), dy});
    while (m_samples.size() > 1 && now() - m_samples.front().time > kSampleWindow) m_samples.pop_front();
    moveTo(y + dy, true);
}

void ScrollView::endDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    m_touchId = -1;
    // Samples are trimmed again because a resting finger sends no moves: after holding still for
    // more than 0.1 s none are left, and the release starts no glide.
    const double t = now();
    while (!m_samples.empty() && t - m_samples.front().time > kSampleWindow) m_samples.pop_front();
    float travel = 0;
    for (const Sample& s : m_samples) travel += s.dy;
    m_samples.clear();
    const float y = m_inner->getPositionY();
    // Being past an edge takes precedence over inertia, so such a release never glides.
    if (y < minY() || y > 0) {
        startAutoScroll(std::clamp(y, minY(), 0.0f), kBounceBackTime);
    } else if (m_inertia && std::fabs(travel) > 0) {
        // Divides by the whole window, even if the samples span less of it: 30 units of travel
        // give 300 units per second, while 1 unit gives 10, which is below kStopSpeed and counts
        // as a stop.
        m_velocity = travel / static_cast<float>(kSampleWindow);
        if (std::fabs(m_velocity) < kStopSpeed) m_velocity = 0;
    }
    // If a glide or timed scroll has started, update() reports the end later instead.
    if (m_velocity == 0 && !m_autoScrolling) fire(EventType::SCROLLING_ENDED);
}

void ScrollView::startAutoScroll(float targetY, float seconds) {
    m_velocity = 0;
    // A zero or negative time jumps at once and avoids a division by zero in update().
    if (seconds <= 0) {
        moveTo(targetY, false);
        fire(EventType::AUTOSCROLL_ENDED);
        return;
    }
    m_autoScrolling = true;
    m_autoFrom = m_inner->getPositionY();
    m_autoTo = targetY;
    m_autoTime = seconds;
    m_autoElapsed = 0;
}

void ScrollView::update(float dt) {
    if (m_dragging || dt <= 0) return;
    if (m_autoScrolling) {
        m_autoElapsed += dt;
        const float t = std::min(1.0f, m_autoElapsed / m_autoTime);
        // Fast at first, slow at the end: at half the time, t = 0.5 gives 0.75 of the distance.
        // The cap on t makes the last step land on the target.
        const float eased = 1 - (1 - t) * (1 - t);  // ease out
        moveTo(m_autoFrom + (m_autoTo - m_autoFrom) * eased, false);
        if (t >= 1) {
            // Cleared before the events fire, so a listener that starts another scroll does not
            // have it cancelled here.
            m_autoScrolling = false;
            fire(EventType::AUTOSCROLL_ENDED);
            fire(EventType::SCROLLING_ENDED);
        }
        return;
    }
    if (m_velocity == 0) return;
    const float y = m_inner->getPositionY();
    moveTo(y + m_velocity * dt, false);
    const float after = m_inner->getPositionY();
    // The factors multiply, so 0.35 s of gliding leaves about 37 percent of the speed however many
    // frames it took.
    m_velocity *= std::exp(-dt / kInertiaTau);
    // Stopped by an edge, or slow enough.
    if (after == y || std::fabs(m_velocity) < kStopSpeed) {
        m_velocity = 0;
        fire(EventType::SCROLLING_ENDED);
    }
}

// Refusing a touch already handed over leaves the inner widget to forward its moves and end;
// accepting it would also press the view and run its own touch callback.
bool ScrollView::onTouchBegan(Touch* touch) {
    // A widget inside handed this very touch over a moment ago (an older drag of the finger whose end
    // never came is dropped instead).
    if (m_dragging && touch->getId() == m_touchId && m_dragStart == now() &&
        touch->getStartLocation() == m_dragStartAt)
        return false;
    if (!Widget::onTouchBegan(touch)) return false;
    beginDrag(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    Widget::onTouchMoved(touch);
    dragTo(touch);
}

void ScrollView::onTouchEnded(Touch* touch) {
    Widget::onTouchEnded(touch);
    if (touch->getId() == m_touchId) endDrag();
}

void ScrollView::onTouchCancelled(Touch* touch) {
    Widget::onTouchCancelled(touch);
    if (touch->getId() == m_touchId) endDrag();
}

void ScrollView::interceptTouch(TouchEventType phase, Touch* touch) {
    if (!m_enabled || !m_touchEnabled) return;
    switch (phase) {
        case TouchEventType::BEGAN:
            // A second finger on another inner widget does not take over the drag, and its later
            // phases fail the id checks.
            if (!m_dragging) beginDrag(touch);
            break;
        case TouchEventType::MOVED: dragTo(touch); break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            if (touch->getId() == m_touchId) endDrag();
            break;
    }
}

void ScrollView::visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) {
    Renderer* r = renderer;
    if (!m_visible || !r || !m_clipping) {
        Widget::visit(renderer, parentTransform, parentDirty);
        return;
    }
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    const Vec2 a = world.apply({0, 0}), b = world.apply({m_contentSize.width, m_contentSize.height});
    // A negative scale can swap the two corners, so the minimum and the absolute differences keep
    // the clip size from going negative.
    r->pushClipRect(Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)));
    Widget::visit(renderer, parentTransform, parentDirty);
    // Popped only after the children have drawn, to balance the push above.
    r->popClipRect();
}

}  // namespace blib
