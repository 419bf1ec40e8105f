/*
 * Drives the widgets without comparing pixels: touches, keys and typed text go straight into the
 * director's event dispatcher, and the tests then read widget state and the counters their
 * callbacks raise. WidgetTest registers the pictures that widgets look up by name and supplies tap
 * and drag helpers, while ScrollViewTest adds a scroll view and a log of its events. Time passes
 * only where a test calls frame(), which matters for gliding after a drag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/render/Ime.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TextField.h"
#include "tests/render/HeadlessFixture.h"

using namespace blib;

namespace {
class WidgetTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // Widgets are created from these names, so the frames have to be in the cache before a
        // test body runs. Each is 100×40, and the touch points in the tests are worked out from
        // that size.
        for (const char* name : {"btn", "box", "mark"}) {
            auto* f = SpriteFrame::create(Texture2D::createSolid(100, 40, {255, 255, 255, 255}), Rect(0, 0, 100, 40));
            SpriteFrameCache::getInstance()->addSpriteFrame(f, name);
        }
    }
    EventDispatcher* events() { return director->getEventDispatcher(); }
    // Both helpers use touch id 0, so one touch has to end or be cancelled before the next begins.
    // No frame runs between the press and the release.
    void tap(Vec2 p) {
        events()->dispatchTouchBegan(0, p);
        events()->dispatchTouchEnded(0, p);
    }
    // A drag over `frames` frames, one move per frame, then the release.
    void drag(Vec2 from, Vec2 to, int frames) {
        events()->dispatchTouchBegan(0, from);
        for (int i = 1; i <= frames; ++i) {
            // A frame before each move gives the drag a duration, and so a speed for the release
            // to carry on with.
            frame();
            // The last step has i equal to frames, so the final move lands on `to` and the release
            // adds no distance. From y 150 to 250 in 5 frames, the moves are at 170, 190, 210, 230
            // and 250.
            events()->dispatchTouchMoved(0, from + (to - from) * (static_cast<float>(i) / frames));
        }
        events()->dispatchTouchEnded(0, to);
    }
    // The handler keeps the pointer to the caller's counter, so that counter must outlive any
    // touch on the button.
    Button* button(Vec2 at, int* clicks) {
        Button* b = Button::create("btn");
        b->setPosition(at);
        b->addClickEventListener([clicks](Ref*) { ++*clicks; });
        scene->addChild(b);
        return b;
    }
};
}  // namespace

TEST_F(WidgetTest, ButtonClicksOnlyWhenTheTouchEndsOnIt) {
    int clicks = 0;
    Button* b = button({320, 480}, &clicks);
    EXPECT_EQ(b->getContentSize(), Size(100, 40));
    // The position is the button's centre, so it spans x 270 to 370 and y 460 to 500: this tap is
    // inside, while one at x 390 misses.
    tap({330, 490});
    EXPECT_EQ(clicks, 1);
    events()->dispatchTouchBegan(0, {320, 480});
    events()->dispatchTouchMoved(0, {500, 480});
    events()->dispatchTouchEnded(0, {500, 480});
    EXPECT_EQ(clicks, 1);
    tap({390, 480});  // beside it
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, PressedButtonZoomsItsPictureAndDisabledOrHiddenOnesTakeNoTouch) {
    int clicks = 0;
    Button* b = button({320, 480}, &clicks);
    b->setZoomScale(-0.1f);
    events()->dispatchTouchBegan(0, {320, 480});
    EXPECT_TRUE(b->isHighlighted());
    // The zoom is added to the normal scale: 1 + (−0.1) = 0.9. It applies to the picture only
    // while the touch is on the button, so moving away restores 1 before the release.
    EXPECT_FLOAT_EQ(b->getRendererNormal()->getScale(), 0.9f);
    events()->dispatchTouchMoved(0, {600, 900});
    EXPECT_FLOAT_EQ(b->getRendererNormal()->getScale(), 1.0f);
    events()->dispatchTouchEnded(0, {600, 900});

    b->setEnabled(false);
    tap({320, 480});
    // Enabled again before the next part, so that the hidden ancestor alone can be what stops the
    // second tap.
    b->setEnabled(true);
    Node* holder = Node::create();
    scene->addChild(holder);
    b->removeFromParentAndCleanup(false);
    holder->addChild(b);
    holder->setVisible(false);  // an ancestor hides it
    tap({320, 480});
    EXPECT_EQ(clicks, 0);
    holder->setVisible(true);
    tap({320, 480});
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, SwallowingDecidesWhetherWhatLiesBelowHearsTheTouch) {
    int clicks = 0, below = 0;
    Button* b = button({320, 480}, &clicks);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, void*) { ++below; return true; };
    // At priority 1 this listener is asked after the button, so its count tells whether the button
    // let the touch through.
    events()->addEventListenerWithFixedPriority(l, 1);
    tap({320, 480});
    EXPECT_EQ(below, 0);
    b->setSwallowTouches(false);
    tap({320, 480});
    EXPECT_EQ(below, 1);
    // The button clicks both times: swallowing changes only what others hear.
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, CheckBoxTogglesItsMarkBeforeItsHandlersRun) {
    CheckBox* c = CheckBox::create("box", "mark");
    c->setPosition(100, 100);
    scene->addChild(c);
    std::vector<std::string> seen;
    // Each entry records the state as seen from inside the handler, so "selected/on" proves that
    // the toggle came first. The order of entries also fixes that this handler runs before the
    // click handler.
    c->addEventListener([&](Ref* s, CheckBox::EventType e) {
        seen.push_back(std::string(e == CheckBox::EventType::SELECTED ? "selected" : "unselected") +
                       (static_cast<CheckBox*>(s)->isSelected() ? "/on" : "/off"));
    });
    c->addClickEventListener([&](Ref* s) { seen.push_back(static_cast<CheckBox*>(s)->isSelected() ? "click/on" : "click/off"); });
    tap({100, 100});
    EXPECT_TRUE(c->getRendererFrontCross()->isVisible());
    tap({100, 100});
    EXPECT_EQ(seen, (std::vector<std::string>{"selected/on", "click/on", "unselected/off", "click/off"}));
    c->setSelected(true);  // quietly
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(c->isSelected());
}

TEST_F(WidgetTest, ImageViewAndMenuItemTakeTouchesOnlyWhenAsked) {
    int image = 0, item = 0;
    ImageView* v = ImageView::create("btn");
    v->setPosition(100, 100);
    v->addClickEventListener([&](Ref*) { ++image; });
    scene->addChild(v);
    tap({100, 100});
    EXPECT_EQ(image, 0);  // off by default
    v->setTouchEnabled(true);
    tap({100, 100});
    EXPECT_EQ(image, 1);
    MenuItem* m = MenuItem::createWithFrame("btn", [&](Ref*) { ++item; });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MenuItem::createWithFrame("nope", nullptr), nullptr);
    m->setPosition(400, 400);
    scene->addChild(m);
    // Near the corner but inside: 40 of the 50 units right of the centre and 15 of the 20 above
    // it.
    tap({440, 415});
    EXPECT_EQ(item, 1);
}

TEST_F(WidgetTest, LoadingBarKeepsItsPercentInRange) {
    LoadingBar* bar = LoadingBar::create("btn", TextureResType::PLIST, 0);
    EXPECT_EQ(bar->getContentSize(), Size(100, 40));
    bar->setPercent(140);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-3);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
}

namespace {
// The view covers x 100 to 500 and y 100 to 400 on screen. Its content is 1200 high in a view of
// 300, so the offset runs from 300 − 1200 = −900 (top) to 0 (bottom).
class ScrollViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        scroll = ScrollView::create();
        scroll->setContentSize(Size(400, 300));
        scroll->setInnerContainerSize(Size(400, 1200));
        scroll->setPosition(100, 100);
        scroll->addEventListener([this](Ref*, ScrollView::EventType e) { events_.push_back(e); });
        scene->addChild(scroll);
    }
    float offset() const { return scroll->getInnerContainerPosition().y; }
    int count(ScrollView::EventType e) const { return static_cast<int>(std::count(events_.begin(), events_.end(), e)); }
    ScrollView* scroll = nullptr;
    std::vector<ScrollView::EventType> events_;
};
}  // namespace

TEST_F(ScrollViewTest, StartsAtTheTopAndDragsWithinRange) {
    EXPECT_FLOAT_EQ(offset(), -900);  // the content's top at the view's top
    // Without inertia the offset follows the finger exactly: −900 + 150 = −750.
    scroll->setInertiaScrollEnabled(false);
    drag({300, 200}, {300, 350}, 10);
    EXPECT_FLOAT_EQ(offset(), -750);
    EXPECT_GT(count(ScrollView::EventType::SCROLLING), 5);
    // Four drags of 190 make 760, ten more than the 750 left, so the last one must be cut off at
    // the end of the range.
    drag({300, 200}, {300, 390}, 10);
    drag({300, 200}, {300, 390}, 10);
    drag({300, 200}, {300, 390}, 10);
    drag({300, 200}, {300, 390}, 10);
    EXPECT_FLOAT_EQ(offset(), 0);  // held at the bottom
    EXPECT_EQ(count(ScrollView::EventType::SCROLL_TO_BOTTOM), 1);
    events()->dispatchTouchBegan(0, {50, 50});
    events()->dispatchTouchMoved(0, {50, 300});
    events()->dispatchTouchEnded(0, {50, 300});
    EXPECT_FLOAT_EQ(offset(), 0);
}

TEST_F(ScrollViewTest, ReleaseGlidesOnAndStops) {
    drag({300, 150}, {300, 250}, 5);  // 20 units a frame: 1200 units/s
    const float released = offset();
    frame();
    const float first = offset() - released;
    EXPECT_GT(first, 10);
    frame(5);
    // The travel of a single frame is compared again five frames later, which shows the glide
    // losing speed.
    const float later = offset();
    frame();
    EXPECT_LT(offset() - later, first);  // slowing down
    frame(300);
    const float stopped = offset();
    frame(10);
    EXPECT_FLOAT_EQ(offset(), stopped);
    // The ten idle frames above must not report the end a second time.
    EXPECT_EQ(count(ScrollView::EventType::SCROLLING_ENDED), 1);
    EXPECT_LE(stopped, 0);
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainerAndADragOnAButtonScrollsWithoutAClick) {
    int clicks = 0;
    Button* b = Button::create("btn");
    b->addClickEventListener([&](Ref*) { ++clicks; });
    b->setPosition(200, 1100);  // inner space: near the top, visible at the start
    b->setTag(9090);
    scroll->addChild(b);
    EXPECT_EQ(b->getParent(), scroll->getInnerContainer());
    EXPECT_EQ(scroll->getChildByTag(9090), b);
    tap({300, 300});  // the button on screen: 100 + 200, 100 + 1100 − 900
    EXPECT_EQ(clicks, 1);
    scroll->setInertiaScrollEnabled(false);
    // The content moves up 60 with the finger, so the touch ends on the button again. A button
    // alone would click here; the scroll view has to take the touch over to prevent it.
    drag({300, 300}, {300, 360}, 6);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(offset(), -840);
    scroll->removeChildByTag(9090);
    EXPECT_EQ(scroll->getChildByTag(9090), nullptr);
}

TEST_F(ScrollViewTest, ButtonsScrolledOutOfTheViewTakeNoTouch) {
    int clicks = 0;
    Button* b = Button::create("btn");
    b->addClickEventListener([&](Ref*) { ++clicks; });
    b->setPosition(200, 100);  // far below the visible part at the start
    scroll->addChild(b);
    tap({300, 100 + 100 - 900.0f});  // where it is drawn (off the view)
    EXPECT_EQ(clicks, 0);
    // At the bottom the offset is 0, which puts the button at (100 + 200, 100 + 100) on screen.
    scroll->jumpToBottom();
    tap({300, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, TextFieldTakesTypedTextWhileAttached) {
    TextField* f = TextField::create("code", "", 24);
    f->setPosition(320, 480);
    scene->addChild(f);
    EXPECT_EQ(f->getLabel()->getString(), "code");  // the placeholder while empty
    std::string typed = "ignored";
    // The event carries a pointer to a std::string. No field is attached yet, so the text must go
    // nowhere.
    events()->dispatchCustomEvent(Ime::TEXT_EVENT, &typed);
    EXPECT_EQ(f->getString(), "");
    tap({320, 480});
    EXPECT_TRUE(f->getAttachWithIME());
    for (std::string t : {"AB", "\xC3\xA9", "9"}) events()->dispatchCustomEvent(Ime::TEXT_EVENT, &t);
    // The literal is split because a hex escape takes in every hex digit that follows, and would
    // swallow the 9.
    EXPECT_EQ(f->getString(), "AB\xC3\xA9" "9");
    events()->dispatchKey(KeyCode::BACKSPACE, true);
    events()->dispatchKey(KeyCode::BACKSPACE, true);  // a whole two-byte character
    EXPECT_EQ(f->getString(), "AB");
    EXPECT_EQ(f->getLabel()->getString(), "AB");
    f->setMaxLength(3);
    std::string more = "CDE";
    events()->dispatchCustomEvent(Ime::TEXT_EVENT, &more);
    // Text over the limit is cut, not refused: "AB" has room for one more character, so only the C
    // of "CDE" goes in.
    EXPECT_EQ(f->getString(), "ABC");
    f->detachWithIME();
    EXPECT_FALSE(Ime::hasFocus());
    events()->dispatchCustomEvent(Ime::TEXT_EVENT, &more);
    EXPECT_EQ(f->getString(), "ABC");

    TextField* other = TextField::create("", "", 24);
    scene->addChild(other);
    f->attachWithIME();
    other->attachWithIME();  // takes the focus away
    EXPECT_FALSE(f->getAttachWithIME());
    // Removing the focused field must give up the focus too, or Ime would go on naming a field
    // that has left the scene.
    other->removeFromParent();
    EXPECT_FALSE(Ime::hasFocus());
}

// A drag whose end never came (its widget went away mid-touch) must not block the next one.
TEST_F(ScrollViewTest, ALostTouchEndDoesNotBlockTheNextDrag) {
    scroll->setInertiaScrollEnabled(false);
    Button* b = Button::create("btn");
    b->setPosition(200, 1100);
    scroll->addChild(b);
    events()->dispatchTouchBegan(0, {300, 300});
    frame();
    events()->dispatchTouchMoved(0, {300, 320});
    b->removeFromParent();
    events()->dispatchTouchCancelled(0);
    frame();
    // Read after the broken touch, because its move may already have scrolled the content; only
    // the next drag's own 60 units are checked.
    const float before = offset();
    drag({300, 200}, {300, 260}, 6);
    EXPECT_FLOAT_EQ(offset(), before + 60);
}
