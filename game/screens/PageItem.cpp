/*
 * Lists six items in a scrolling panel and sells them for coins. One index ties everything
 * together: row i is UserData item type i, entry i of the price table and picture number i + 1,
 * and it travels in the buy button's user data to the purchase handler. A purchase changes the
 * stock and the coins in UserData and fires an event for each. The stock event comes back to this
 * page through a listener that lives from onEnter() to onExit() and refreshes the labels.
 */
#include "game/screens/PageItem.h"

#include <string>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "game/board/BLIB.h"
#include "game/screens/ItemProto.h"
#include "game/screens/ScreenFit.h"
#include "game/screens/TutorialMgr.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
// Six rows of 120 make up the inner height of 720; 480 of it is visible, which leaves 240 to
// scroll. Changing the number of rows or their pitch means changing the inner height and the
// limits in followScroll().
constexpr float kListWidth = 600, kListHeight = 480, kInnerHeight = 720;
constexpr float kRowPitch = 120;
// Where a row's name and description start (right of the icon), and the row frame's edge they stay above.
constexpr float kTextLeft = 112, kRowEdge = 6;

blib::Node* imageOf(blib::Button* button) {
    blib::Sprite* image = button->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

// Only the shown text is capped: a stock of 100 reads "99" while UserData keeps 100.
std::string countText(unsigned count) { return count > 99 ? "99" : std::to_string(count); }
}  // namespace

void PageItem::loadAllItemProto() {
    const blib::Bytes data = blib::FileUtils::getInstance()->getDataFromFile("props.cfg");
    readItemProtos(data.data(), data.size(), s_itemProtos);
}

// A new object starts with one reference, which is released here if init() fails and otherwise
// left to the autorelease pool. The caller must add the page to the scene or retain it to keep it.
PageItem* PageItem::create() {
    auto* page = new PageItem();
    if (!page->init()) {
        page->release();
        return nullptr;
    }
    page->autorelease();
    return page;
}

bool PageItem::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    // The panel and its half sizes are used from here on, so a failed base init() has to end the
    // method.
    if (!Dialog::init(1)) return false;
    Pages::getInstance()->reg(PAGE_ITEM, this);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    Helper::addSprite(m_panel, "tt_shop", {0, hh});
    Helper::addSpr9(m_panel, "slot_s_1", {68, 68, 1, 1}, {480, 560}, {0, -15});
    blib::Button* closeButton =
        Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickClose(s); }, {hw - 55, hh - 15});
    closeButton->setScale(0.65f);
    closeButton->setLocalZOrder(3);
    m_arrowUp = Helper::addSprite(m_panel, "ar_1", {0, hh - 70});
    m_arrowDown = Helper::addSprite(m_panel, "ar_1", {0, -hh + 40});
    m_arrowDown->setFlippedY(true);
    m_arrowUp->setOpacity(0);
    m_arrowDown->setOpacity(0);

    const float winW = getContentSize().width;
    // The rows are centred at winW / 2 inside the list, which cancels this -winW / 2 and brings
    // them to the panel's middle line at any window width.
    m_list = Helper::addScrollView(m_panel, {kListWidth, kListHeight}, {-winW / 2, -0.34f * m_panelHeight});
    m_list->setSwallowTouches(false);
    m_list->setInnerContainerSize({kListWidth, kInnerHeight});
    // Lets the opacity that onEnter() sets on the container reach the rows inside it.
    m_list->getInnerContainer()->setCascadeOpacityEnabled(true);
    for (int i = 0; i < kItems; ++i) addRow(i);
    m_list->jumpToTop();
    // Attached after the jump to the top, so the arrows first follow the list in onEnter().
    m_list->addEventListener([this](blib::Ref*, blib::ScrollView::EventType) { followScroll(); });
    // Needs all rows to be there, since it goes through every stock label without a null check.
    updateItemNums();

    // Done last because the spot to point at is the buy button's place after layout and scrolling,
    // converted from world to panel coordinates.
    if (TutorialMgr* tutorial = TutorialMgr::getInstance(); tutorial && m_ultraBuy)
        tutorial->play(m_panel, 4, m_panel->convertToNodeSpace(m_ultraBuy->convertToWorldSpaceAR({0, 0})));
    return true;
}

// Rows run downwards from the top of the inner container: row 0 is centred at 720 - 60 = 660 and
// row 5 at 60.
void PageItem::addRow(int i) {
    const float winW = getContentSize().width;
    blib::Node* row = Helper::addSpr9(m_list, "slot_s_2", {40, 40, 1, 1}, {420, 100},
                                      {winW / 2, kInnerHeight - 60 - kRowPitch * i});
    if (!row) row = Helper::addNode(m_list, {winW / 2, kInnerHeight - 60 - kRowPitch * i});
    const float h = row->getContentSize().height;
    const std::string n = std::to_string(i + 1);
    blib::Sprite* icon = Helper::addSprite(row, "item_" + n, {60, h / 2});
    if (auto* spin = Helper::addSpine("e_itemicon.json", "e_itemicon.atlas", row)) {
        spin->setPosition(60, h / 2);
        spin->setAnimation(0, "run", true);
    }
    // The name is anchored at its lower left corner and grows upwards, the description at its
    // upper left and hangs down. In a row 100 high they start at 60 and 56, so they stay apart at
    // any size.
    blib::Sprite* title = Helper::addSprite(row, "ti_" + n, {kTextLeft, h / 2 + 10}, {0, 0});
    title->setScale(0.8f);
    blib::Sprite* desc = Helper::addSprite(row, "ii_" + n, {kTextLeft, h / 2 + 6}, {0, 1});
    const blib::Size is = icon->getContentSize();
    LabelNum* stock = Helper::addLabelNum(icon, "0", {is.width / 2, 0.15f * is.height}, 5);
    stock->setSpacing(-5);
    stock->setScale(0.8f);
    stock->setVisible(false);
    m_stock[i] = stock;

    blib::Button* buy = Helper::addButton(row, "bt_1", [this](blib::Ref* s) { onPurchaseClicked(s); }, {340, h / 2});
    buy->setScale(0.6f, 0.7f);
    // Touches on the button also go on to the list, so a drag that begins on a button can still
    // scroll.
    buy->setSwallowTouches(false);
    buy->setUserData(eventData(i));
    blib::Node* image = imageOf(buy);
    const blib::Size bs = image->getContentSize();
    // An item without a table entry still gets its row, with an empty price, and
    // onPurchaseClicked() ignores its button.
    const ITEM_PROTO* proto = itemProtoAt(size_t(i));
    LabelNum* price = Helper::addLabelNum(image, proto ? std::to_string(proto->price) : "", {bs.width / 2 + 20, bs.height / 2}, 4);
    price->setSpacing(-5);
    Helper::addSprite(image, "res_coin", {bs.width / 2 - 50, bs.height / 2})->setScale(0.6f);
    // Name and description keep to the room left of the buy button, the description down to the row's
    // rounded bottom edge: at the picture's 0.8 when it fits, smaller when not.
    const float room = buy->getPositionX() - 0.6f * bs.width / 2 - kTextLeft - 6;
    // The room depends on the button's place, scale and picture, so the fitting comes after it.
    // With a picture 160 wide it is 340 - 48 - 112 - 6 = 174; in a row 100 high the name may take
    // 40 upwards and the description 50 downwards.
    ScreenFit::fit(title, room, h / 2 - 10, 0.8f);
    ScreenFit::fit(desc, room, h / 2 + 6 - kRowEdge, 0.8f);
    m_buy[i] = buy;
    if (i == UserData::Ultra) m_ultraBuy = buy;
}

bool PageItem::isShowNum(UserData::ItemType type) {
    UserData* data = UserData::getInstance();
    return data && data->getItemCnt(type) > 0;
}

void PageItem::updateItemNums() {
    UserData* data = UserData::getInstance();
    // The player data is read only when isShowNum() is true, which already implies that it exists;
    // without it all labels are hidden.
    for (int i = 0; i < kItems; ++i) {
        const auto type = static_cast<UserData::ItemType>(i);
        const bool show = isShowNum(type);
        if (show) m_stock[i]->setString(countText(data->getItemCnt(type)));
        m_stock[i]->setVisible(show);
    }
}

// The inner container's offset runs from −240 (the top of the list) to 0 (its bottom).
void PageItem::followScroll() {
    // Both arrows are shown first, then the one whose end is near is hidden. At -240 only the
    // lower arrow shows, at -100 both do, at -10 only the upper one.
    m_arrowUp->setOpacity(255);
    m_arrowDown->setOpacity(255);
    const float t = m_list->getInnerContainerPosition().y;
    if (t > -30) m_arrowDown->setOpacity(0);
    if (t < -230) m_arrowUp->setOpacity(0);
}

void PageItem::onEnter() {
    Dialog::onEnter();
    m_list->getInnerContainer()->setOpacity(255);
    m_arrowUp->setOpacity(0);
    // The lower arrow says from the start that the list goes on below.
    followScroll();
    Helper::regEventListener(EVT_ITEMS_CHANGED, [this](blib::EventCustom*) { updateItemNums(); }, this);
    // Catches up with changes made while the page was not listening.
    updateItemNums();
}

void PageItem::onExit() {
    // The listener captures this page, so it must not outlast the page's time on screen.
    Helper::unregEventListener(this, 0);
    Dialog::onExit();
}

void PageItem::onPurchaseClicked(blib::Ref* sender) {
    auto* button = dynamic_cast<blib::Node*>(sender);
    if (!button) return;
    const auto i = static_cast<size_t>(eventValue(button->getUserData()));
    const ITEM_PROTO* proto = itemProtoAt(i);
    UserData* data = UserData::getInstance();
    if (!proto || !data) return;
    // Too few coins: the player is told, as the stage entry tells them.
    if (data->getCoin() < proto->price) {
        Helper::showCustomTip("tip_nocoin");
        return;
    }
    const auto type = static_cast<UserData::ItemType>(i);
    // The stock is raised and announced before the coins are taken, so listeners to
    // EVT_ITEMS_CHANGED still see the old coin count.
    data->setItemCnt(type, data->getItemCnt(type) + 1);
    Analytics::itemBought(s_itemNames[i], proto->price);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
    // The check above keeps this unsigned subtraction from wrapping, so nothing in between may
    // spend coins. A price equal to the coins is allowed and leaves 0.
    data->setCoin(data->getCoin() - proto->price);
    showCoinsOnHome();
    Helper::showBuySucessTip();
}

void PageItem::showCoinsOnHome() {
    Helper::fireEvent(EVT_COINS_CHANGED);
}

// The order is the base class's closing, then removal from Pages, then the caller's callback,
// which may be empty and must not count on the page still being there.
void PageItem::close(Done done) {
    Dialog::close([done = std::move(done)] {
        Pages::getInstance()->close(PAGE_ITEM);
        if (done) done();
    });
}

void PageItem::onClickClose(blib::Ref*) { close(nullptr); }
