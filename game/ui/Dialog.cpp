/*
 * Builds a dialog from a touch-swallowing backdrop and a centred panel node, and animates it.
 * Entering the scene calls show(), which drops the panel in from above the window; hide() sends it
 * back up and then makes the dialog invisible. While either runs, a temporary block layer takes
 * the touches, and a shared action tag lets each stop the other. init() must come first, since it
 * makes the panel, backdrop and sizes the rest relies on.
 */
#include "game/ui/Dialog.h"

#include "engine/core/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "game/progress/Accessibility.h"
#include "game/ui/Helper.h"

namespace {
const blib::Rect kFrameInsets{126, 126, 1, 1};
}

// A style not listed, such as 3, gives a zero size, and init() then adds no frame.
blib::Size Dialog::frameSize(int style) {
    switch (style) {
        case 0:
            return {500, 670};
        case 1:
            return {550, 750};
        case 2:
            return {450, 500};
        case 4:
            return {350, 450};
        case 5:
            return {500, 350};
        case 6:
            return {510, 500};
        case 7:
            return {500, 600};
        default:
            return {};
    }
}

void Dialog::addTitleBar(const std::string& title) {
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    blib::Label* label = blib::Label::createWithSystemFont(title, "DejaVu Sans Bold", 34);
    label->enableOutline({60, 30, 10, 255}, 3);
    label->setPosition(0, hh + 4);
    m_panel->addChild(label);
    Helper::addButton(m_panel, "bt_close", [this](blib::Ref*) { close(nullptr); }, {hw - 30, hh - 40});
}

blib::Label* Dialog::addText(const std::string& s, float x, float y, float size, blib::Color4B color,
                             const char* font) {
    blib::Label* l = blib::Label::createWithSystemFont(s, font, size);
    l->setTextColor(color);
    // Anchored at the left middle, so x is where the text starts, whatever its length.
    l->setAnchorPoint({0, 0.5f});
    l->setPosition(x, y);
    m_panel->addChild(l);
    return l;
}

bool Dialog::init(int style) {
    if (!blib::Layer::init()) return false;
    // Added before the panel, so that the panel is drawn over it.
    m_backdrop = Helper::addBlockLyr(this, nullptr);
    const blib::Size win = getContentSize();
    m_panel = blib::Node::create();
    m_panel->setPosition(win.width / 2, win.height / 2);
    addChild(m_panel);
    m_style = style;
    const blib::Size size = frameSize(style);
    if (size.width > 0) m_frame = Helper::addSpr9(m_panel, "dialog_1", kFrameInsets, size, {0, 0});
    m_panelWidth = size.width;
    m_panelHeight = size.height;
    // Children are placed from the panel's centre, so these are its edges: style 1, 550 by 750,
    // gives 275 and 375.
    m_panelHalf = {size.width / 2, size.height / 2};
    return true;
}

void Dialog::block() {
    // Drops an earlier blocker first, so the dialog has at most one and unblock() can always find
    // it.
    unblock();
    m_blocker = Helper::addBlockLyr(nullptr, nullptr);
}

void Dialog::unblock() {
    if (m_blocker) m_blocker->removeFromParentAndCleanup(true);
    m_blocker.reset();
}

void Dialog::show(Done done) {
    using namespace blib;
    const Size win = getContentSize();
    setVisible(true);
    block();
    m_backdrop->stopAllActionsByTag(kAnimTag);
    // Stopping a running hide() also drops its last step, so that call's `done` never runs and the
    // dialog is not made invisible afterwards.
    m_panel->stopAllActionsByTag(kAnimTag);
    refreshContrast();
    // High contrast: the page behind is darker, so that the panel and its text stand out.
    const float backdrop = Accessibility::highContrast() ? kHighContrastBackdrop : kBackdropOpacity;
    Action* fade = FadeTo::create(0.2f, static_cast<uint8_t>(backdrop));
    fade->setTag(kAnimTag);
    m_backdrop->runAction(fade);
    const float cx = win.width / 2, cy = win.height / 2;
    // The panel starts with its bottom edge on the window's top: 750 high, its centre is 375 above
    // that edge.
    m_panel->setPosition(cx, win.height + m_panelHeight / 2);
    const float t = Accessibility::flightTime(1);
    // Falls 20 past the centre, rises to 10 above it and settles, 0.3 seconds in all when `t` is
    // 1.
    Action* drop = Sequence::create({
        MoveTo::create(0.15f * t, {cx, cy - 20}),
        MoveTo::create(0.1f * t, {cx, cy + 10}),
        MoveTo::create(0.05f * t, {cx, cy}),
        CallFunc::create([this, done = std::move(done)] {
            // Unblocked before `done`, because `done` may call hide(), whose new blocker would
            // otherwise be removed here.
            unblock();
            if (done) done();
        }),
    });
    drop->setTag(kAnimTag);
    m_panel->runAction(drop);
}

void Dialog::refreshContrast() {
    // Runs at each show(), so a setting changed while the dialog was hidden takes effect when it
    // returns.
    m_contrast.set(m_panel, Accessibility::highContrast());
}

void Dialog::hide(Done done) {
    using namespace blib;
    const Size win = getContentSize();
    block();
    m_backdrop->stopAllActionsByTag(kAnimTag);
    m_panel->stopAllActionsByTag(kAnimTag);
    Action* fade = FadeTo::create(0.2f, 0);
    fade->setTag(kAnimTag);
    m_backdrop->runAction(fade);
    Action* out = Sequence::create({
        MoveTo::create(0.2f, {win.width / 2, win.height + m_panelHeight / 2}),
        CallFunc::create([this, done = std::move(done)] {
            unblock();
            // Hiding leaves the dialog in its parent; taking it off the scene is up to `done` or
            // an override of close().
            setVisible(false);
            if (done) done();
        }),
    });
    out->setTag(kAnimTag);
    m_panel->runAction(out);
}

void Dialog::close(Done done) {
    hide(std::move(done));
}

void Dialog::onEnter() {
    blib::Layer::onEnter();
    // The landing of the panel, not the entry itself, triggers the transition-finished call here.
    show([this] { onEnterTransitionDidFinish(); });
}

void Dialog::onEnterTransitionDidFinish() {
    blib::Layer::onEnterTransitionDidFinish();
}

// A dialog taken off the scene mid-animation never reaches the step that removes the temporary block
// layer, which would leave the scene below deaf to every touch.
void Dialog::onExit() {
    unblock();
    blib::Layer::onExit();
}
