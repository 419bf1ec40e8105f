/*
 * Builds the unlock bubble, places it around a pointer and carries out the purchase. The plain
 * init makes the empty pieces and the touch listener; the longer one then fills the panel for an
 * item and positions it. A purchase runs from the button through onClickUnlock, which takes the
 * coins, stores the unlock, sends the events and closes the page. The listener is held by the page
 * itself so that it can be registered again when the page returns.
 */
#include "game/screens/UnlockItem.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/progress/UserData.h"
#include "game/screens/ItemProto.h"
#include "game/ui/Helper.h"
#include "game/screens/ScreenFit.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
// The inside of the cloud "dialog_6_a" (440 × 280) right of the icon: text up to x 400, down to the top of
// the unlock button (y 85, 78 high).
constexpr float kTextRight = 400, kTextBottom = 128;
}  // namespace

bool UnlockItem::init() {
    if (!blib::Layer::init()) return false;
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    Pages::getInstance()->reg(PAGE_UNLOCK_ITEM, this);
    // Our own block layer rather than Helper's: closing needs to know where the touch ended.
    const blib::Size win = getContentSize();
    m_block = blib::LayerColor::create(blib::Color4B{0, 0, 0, 0}, win.width, win.height);
    addChild(m_block);
    m_pointer = Helper::addSprite(this, "dialog_6_c");
    m_pointer->setTag(kTagPointer);
    m_tail = Helper::addSprite(this, "dialog_6_b");
    m_tail->setTag(kTagTail);
    m_panel = Helper::addSprite(this, "dialog_6_a");
    m_panel->setTag(kTagPanel);

    auto* listener = blib::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims each touch that reaches the block, and swallowing keeps it from what
    // lies beneath. The unlock button is drawn above the block and so is asked first.
    listener->onTouchBegan = [](blib::Touch*, void*) { return true; };
    listener->onTouchEnded = [this](blib::Touch* touch, void*) {
        // The panel's bounding box is in the space of its parent, this layer, so the touch has to
        // be converted to the same space.
        const blib::Vec2 at = convertToNodeSpace(touch->getLocation());
        if (!m_panel->getBoundingBox().containsPoint(at)) close(nullptr);
    };
    m_listener = listener;
    listen();
    return true;
}

bool UnlockItem::init(unsigned item, const blib::Vec2& position, unsigned char style) {
    if (!init()) return false;
    updateWithProtoId(item);
    // The pointer goes first: updateWithStyle reads its position to place the tail and the panel.
    m_pointer->setPosition(position);
    updateWithStyle(style);
    return true;
}

void UnlockItem::listen() {
    // Both init and onEnter come through here; the test keeps the listener from being added twice.
    if (!m_listener->isRegistered())
        blib::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_listener.get(),
                                                                                                    m_block);
}

// Closing cleans the page up, which drops its listeners; they come back with it.
void UnlockItem::onEnter() {
    blib::Layer::onEnter();
    listen();
    // Null until an item with a prototype has filled the panel.
    if (m_unlock) Helper::runButtonAction(m_unlock, 1.0f);
}

void UnlockItem::updateWithProtoId(unsigned item) {
    const ITEM_PROTO* proto = itemProtoAt(item);
    if (!proto) return;
    m_item = item;
    // The previous item's button goes with the other children; m_unlock points to its replacement
    // from below on.
    m_panel->removeAllChildren();
    // Items count from 0 and their pictures from 1: item 2 shows item_3, ti_3 and ii_3.
    const std::string n = std::to_string(item + 1);
    Helper::addSprite(m_panel, "item_" + n, {130, 170});
    // The cloud's inside ends some way before its bumpy edge: name and description keep to it.
    ScreenFit::fit(Helper::addSprite(m_panel, "ti_" + n, {200, 210}, {0, 0.5f}), kTextRight - 200, 44);
    // The room is 400 - 200 = 200 wide and 190 - 128 = 62 high, so a description of 250 × 62 is
    // set at scale 0.8.
    ScreenFit::fit(Helper::addSprite(m_panel, "ii_" + n, {200, 190}, {0, 1}), kTextRight - 200, 190 - kTextBottom);
    m_unlock = Helper::addButton(m_panel, "bt_5", [this](blib::Ref* s) { onClickUnlock(s); }, {300, 85});
    Helper::runButtonAction(m_unlock, 1.0f);
    blib::Node* image = m_unlock->getRendererNormal() ? static_cast<blib::Node*>(m_unlock->getRendererNormal()) : m_unlock;
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, "res_coin", {30, s.height / 2})->setScale(0.5f);
    LabelNum* price = Helper::addLabelNum(image, std::to_string(proto->unlockPrice), {60, s.height / 2}, 5);
    price->setSpacing(-5);
    price->setScale(0.8f);
    price->setAnchorPoint({0, 0.5f});
    Helper::addSprite(m_panel, "tb_unlock2", {200, 85}, {1, 0.5f})->setScale(0.8f);
}

void UnlockItem::updateWithStyle(unsigned char style) {
    // Tail and panel are both offsets from the pointer: with it at (100, 200), style 0 puts the
    // tail at (150, 300) and the panel at (250, 500).
    const blib::Vec2 p = m_pointer->getPosition();
    switch (style) {
    case 0:
        m_tail->setPosition(p + blib::Vec2{50, 100});
        m_panel->setPosition(p + blib::Vec2{150, 300});
        break;
    case 1:
        m_tail->setPosition(p + blib::Vec2{0, 100});
        m_panel->setPosition(p + blib::Vec2{0, 300});
        break;
    case 2:
        m_tail->setPosition(p + blib::Vec2{-50, 100});
        m_panel->setPosition(p + blib::Vec2{-150, 300});
        break;
    default:
        break;
    }
}

void UnlockItem::onClickUnlock(blib::Ref*) {
    const ITEM_PROTO* proto = itemProtoAt(m_item);
    UserData* data = UserData::getInstance();
    if (!proto || !data) return;
    // Having exactly the price is enough: 500 coins for a price of 500 leave 0. Checking first
    // keeps the subtraction below from passing under zero. With too few coins the page stays open
    // behind the tip.
    if (data->getCoin() < proto->unlockPrice) {
        Helper::showCustomTip("tip_nocoin");
        return;
    }
    data->setCoin(data->getCoin() - proto->unlockPrice);
    Helper::fireEvent(EVT_COINS_CHANGED);
    // Stored before the news goes out, so that whoever hears it already sees the item unlocked.
    data->setLockStates(m_item, true);
    Helper::fireEvent(EVT_ITEM_UNLOCKED, eventData(m_item));
    Pages::getInstance()->close(PAGE_UNLOCK_ITEM);
}

void UnlockItem::show(Done done) {
    setVisible(true);
    if (done) done();
}

void UnlockItem::hide(Done done) {
    setVisible(false);
    if (done) done();
}

void UnlockItem::close(Done done) {
    Pages::getInstance()->close(PAGE_UNLOCK_ITEM);
    // `done` is a parameter, not a member, so it can be called even if closing has released the
    // page.
    if (done) done();
}
