#pragma once
#include <deque>
#include <functional>

#include "engine/widgets/Widget.h"

namespace blib {

// A vertical scroll view: a view rectangle (its content size) onto a taller inner container whose
// bottom-left corner sits at the container offset (0, y), y in [view height − inner height, 0]; y at
// the low end shows the top of the content. A finger drags the container; on release it glides on with
// the finger's speed and slows down (inertia), or springs back inside the range when bouncing let it go
// past. Children added to the scroll view go into the inner container. Drawing is clipped to the view
// rectangle by a scissor while clipping is on.
class ScrollView : public Widget {
public:
    enum class Direction { NONE, VERTICAL };
    enum class EventType {
        SCROLL_TO_TOP, SCROLL_TO_BOTTOM, SCROLLING, BOUNCE_TOP, BOUNCE_BOTTOM, CONTAINER_MOVED,
        SCROLLING_BEGAN, SCROLLING_ENDED, AUTOSCROLL_ENDED,
    };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();

    void setDirection(Direction d) { m_direction = d; }
    Direction getDirection() const { return m_direction; }
    void setContentSize(const Size& size) override;
    void setInnerContainerSize(const Size& size);
    Size getInnerContainerSize() const;
    Node* getInnerContainer() const { return m_inner; }
    Vec2 getInnerContainerPosition() const;
    // Moves the container (not clamped) and reports SCROLLING and CONTAINER_MOVED.
    void setInnerContainerPosition(const Vec2& position);
    void jumpToTop();
    void jumpToBottom();
    // 0 shows the top, 100 the bottom.
    void jumpToPercentVertical(float percent);
    void scrollToTop(float seconds);
    void scrollToBottom(float seconds);
    void stopAutoScroll();

    void setClippingEnabled(bool on) { m_clipping = on; }
    bool isClippingEnabled() const { return m_clipping; }
    void setBounceEnabled(bool on) { m_bounce = on; }
    bool isBounceEnabled() const { return m_bounce; }
    void setInertiaScrollEnabled(bool on) { m_inertia = on; }
    bool isInertiaScrollEnabled() const { return m_inertia; }
    void addEventListener(EventCallback fn) { m_onEvent = std::move(fn); }
    bool isScrolling() const { return m_dragging || m_autoScrolling; }

    // Children go into the inner container; lookups and removals (through a ScrollView pointer) look there.
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);

    // A touch that a widget inside the view took: the view follows it as if it had it itself.
    void interceptTouch(TouchEventType phase, Touch* touch);

    void visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) override;
    void update(float dt) override;
    void onEnter() override;

protected:
    ScrollView() = default;
    bool init() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    float minY() const;  // offset that shows the top
    void moveTo(float y, bool fromUser);
    void beginDrag(Touch* touch);
    void dragTo(Touch* touch);
    void endDrag();
    void startAutoScroll(float targetY, float seconds);
    void fire(EventType e);

    Node* m_inner = nullptr;  // the real child
    Direction m_direction = Direction::VERTICAL;
    bool m_clipping = true;
    bool m_bounce = false;
    bool m_inertia = true;
    EventCallback m_onEvent;

    int m_touchId = -1;  // the finger being followed
    bool m_dragging = false;
    double m_dragStart = -1;  // game time the drag began
    Vec2 m_dragStartAt;
    float m_lastTouchY = 0;
    struct Sample {
        double time;
        float dy;
    };
    std::deque<Sample> m_samples;  // recent moves, for the release speed

    float m_velocity = 0;  // inertia, units per second
    bool m_autoScrolling = false;
    float m_autoFrom = 0, m_autoTo = 0, m_autoTime = 0, m_autoElapsed = 0;
};

}  // namespace blib
