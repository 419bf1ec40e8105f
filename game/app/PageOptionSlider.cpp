/*
 * Converts between a place along a track and a percentage, and keeps the fill and knob in step
 * with it. Every change of the value after creation goes through setPercent, and percentAt is its
 * inverse. An owner can call grabs, percentAt and setPercent itself, or dragsItself installs a
 * touch listener that does the same and reports each value.
 */
#include "game/app/PageOptionSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/LoadingBar.h"
#include "game/ui/Helper.h"

namespace {
constexpr float kFingerMargin = 18;  // design units around the track that still grab it
}

PageOptionSlider* PageOptionSlider::create(unsigned percent) {
    auto* s = new PageOptionSlider();
    // Limited before init runs, because init builds the fill from this value.
    s->m_percent = std::min(percent, 100u);
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool PageOptionSlider::init() {
    if (!blib::Node::init()) return false;
    setCascadeOpacityEnabled(true);
    m_track = Helper::addSprite(this, "opt_bar", {0, 0}, {0, 0});
    const blib::Size track = m_track->getContentSize();
    // The node takes the track's size, which grabs, fillLeft and the knob's height are all worked
    // out from.
    setContentSize(track);
    m_fill = blib::LoadingBar::create("opt_bar_fill", blib::TextureResType::PLIST, float(m_percent));
    if (m_fill) {
        m_fill->setPosition(track.width / 2, track.height / 2);
        addChild(m_fill);
    }
    m_knob = Helper::addSprite(this, "opt_knob");
    setPercent(m_percent);
    return true;
}

float PageOptionSlider::fillWidth() const {
    // Without a fill the track's own width stands in, so the knob and percentAt still work.
    return m_fill ? m_fill->getContentSize().width : getContentSize().width;
}

// Half of what the track has over the fill: a track of 200 with a fill of 180 gives 10.
float PageOptionSlider::fillLeft() const { return (getContentSize().width - fillWidth()) / 2; }

void PageOptionSlider::setPercent(unsigned percent) {
    m_percent = std::min(percent, 100u);
    if (m_fill) m_fill->setPercent(float(m_percent));
    // With that track and fill, 25 percent puts the knob at 10 + 180 * 0.25 = 55.
    if (m_knob) m_knob->setPosition(fillLeft() + fillWidth() * float(m_percent) / 100, getContentSize().height / 2);
}

bool PageOptionSlider::grabs(const blib::Vec2& world) const {
    const blib::Vec2 at = convertToNodeSpace(world);
    const blib::Size s = getContentSize();
    return at.x >= -kFingerMargin && at.x <= s.width + kFingerMargin && at.y >= -kFingerMargin &&
           at.y <= s.height + kFingerMargin;
}

unsigned PageOptionSlider::percentAt(const blib::Vec2& world) const {
    // The reverse of the knob's placing: x = 55 gives (55 - 10) / 180 = 0.25, so 25. The lower
    // limit of 1 on the width prevents a division by zero.
    const float along = (convertToNodeSpace(world).x - fillLeft()) / std::max(fillWidth(), 1.0f);
    return static_cast<unsigned>(std::lround(std::clamp(along, 0.0f, 1.0f) * 100));
}

void PageOptionSlider::dragsItself(Changed changed) {
    m_touch = blib::EventListenerTouchOneByOne::create();
    m_touch->setSwallowTouches(true);
    auto to = [this, changed](blib::Touch* touch, bool released) {
        setPercent(percentAt(touch->getLocation()));
        if (changed) changed(m_percent, released);
    };
    m_touch->onTouchBegan = [this, to](blib::Touch* touch, void*) {
        // Returning false leaves the touch to other listeners; a hidden or fully faded slider
        // takes none.
        if (!isVisible() || getOpacity() == 0 || !grabs(touch->getLocation())) return false;
        // The value jumps to the finger at once, so a tap without a drag also sets it.
        to(touch, false);
        return true;
    };
    m_touch->onTouchMoved = [to](blib::Touch* touch, void*) { to(touch, false); };
    m_touch->onTouchEnded = [to](blib::Touch* touch, void*) { to(touch, true); };
    // A cancelled touch counts as letting go, so the callback still gets its final call with
    // released true.
    m_touch->onTouchCancelled = [to](blib::Touch* touch, void*) { to(touch, true); };
    // On a node already running, onEnter has passed and would not register the new listener;
    // otherwise onEnter does it later.
    if (isRunning()) listen();
}

void PageOptionSlider::onEnter() {
    blib::Node::onEnter();
    listen();
}

void PageOptionSlider::listen() {
    // There is no listener when an owner does the dragging, and one still registered must not be
    // added twice when the node enters again.
    if (m_touch && !m_touch->isRegistered())
        blib::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_touch.get(), this);
}
