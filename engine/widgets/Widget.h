#pragma once
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"

namespace blib {

class ScrollView;

// Where a widget's picture comes from: a sprite frame of the cache, or an image file.
enum class TextureResType { LOCAL, PLIST };

// The base of touchable UI nodes. A widget takes a touch that begins inside its content rectangle while
// it is enabled, touch-enabled and visible together with all its ancestors (and inside the visible part
// of any scroll view it sits in). It is pressed while the finger stays on it; a touch that ends on it is a
// click. Inside a scroll view a finger that moves further than a few units is a scroll, not a click, and
// the scroll view follows it even when the widget swallows the touch.
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    // Design units a finger may travel inside a scroll view and still click.
    static constexpr float SCROLL_THRESHOLD = 8.0f;

    virtual void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    virtual void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setSwallowTouches(bool on);
    bool isSwallowTouches() const { return m_swallow; }
    bool isHighlighted() const { return m_highlighted; }

    void addTouchEventListener(TouchCallback fn) { m_touchCallback = std::move(fn); }
    void addClickEventListener(ClickCallback fn) { m_clickCallback = std::move(fn); }

    // `world` inside the content rectangle.
    virtual bool hitTest(const Vec2& world) const;
    // This node and every ancestor visible.
    bool isVisibleInTree() const;

    void onEnter() override;
    void onExit() override;

protected:
    Widget();
    ~Widget() override;
    virtual void onPressStateChanged(bool pressed) { (void)pressed; }
    // A click, before the touch and click callbacks hear of it (a check box toggles here).
    virtual void onClicked() {}
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    void setHighlighted(bool on);
    ScrollView* scrollAncestor() const;

    bool m_touchEnabled = false;
    bool m_enabled = true;
    bool m_swallow = true;
    bool m_highlighted = false;
    bool m_scrolledAway = false;  // this touch turned into a scroll
    TouchCallback m_touchCallback;
    ClickCallback m_clickCallback;

private:
    void updateListener();
    EventListenerTouchOneByOne* m_listener = nullptr;  // retained while registered
};

}  // namespace blib
