#include "game/screens/PurchaseSingle.h"

#include <string>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/board/BLIB.h"
#include "game/progress/UserData.h"
#include "game/screens/ItemProto.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "game/screens/ScreenFit.h"

namespace {
// The ribbon "s_shop" spans x −85..115 at y 70 with the icon over its left 40 units: the name takes the rest.
const blib::Vec2 kTitleAt{37, 70};
// Past the icon the ribbon leaves x -45..115. Centred at 37, a title 140 wide covers -33..107 and
// stays inside with a little air on both sides.
const blib::Size kTitleRoom{140, 52};
constexpr float kRibbonTextWidth = 300, kRibbonTextHeight = 60;
constexpr float kDescMargin = 24, kDescHeight = 90;
}  // namespace

bool PurchaseSingle::init(unsigned item) {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(4)) return false;
    Pages::getInstance()->reg(PAGE_PURCHASE_SINGLE, this);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    // The ribbon's own title: without it the dialog opened over the level with an empty red band.
    ScreenFit::fit(Helper::addSprite(m_panel, "tt_buy", {0, hh}), kRibbonTextWidth, kRibbonTextHeight);
    Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickClose(s); }, {hw - 30, hh - 50})
        ->setScale(0.8f);
    Helper::addSpr9(m_panel, "s_shop", {20, 20, 2, 2}, {200, 65}, {15, 70});
    m_icon = Helper::addSprite(m_panel, "item_4", {-85, 70});
    m_title = Helper::addSprite(m_panel, "ti_1", kTitleAt);
    m_desc = Helper::addSprite(m_panel, "ii_1", {0, -20});
    m_buy = Helper::addButton(m_panel, "bt_1", [this](blib::Ref* s) { onClickPurchase(s); }, {0, -120});
    blib::Node* image = m_buy->getRendererNormal() ? static_cast<blib::Node*>(m_buy->getRendererNormal()) : m_buy;
    const float h = image->getContentSize().height;
    Helper::addSprite(image, "res_coin", {50, h / 2})->setScale(0.6f);
    m_priceLbl = Helper::addLabelNum(image, "99999", {80, h / 2}, 4);
    m_priceLbl->setSpacing(-5);
    // Anchored at its left edge, the price grows to the right, away from the coin, however many
    // digits it has.
    m_priceLbl->setAnchorPoint({0, 0.5f});
    // Has to come last, since it writes to the icon, title, description and price label created
    // above.
    updateWithId(item);
    return true;
}

void PurchaseSingle::onEnter() {
    Dialog::onEnter();
    Helper::runButtonAction(m_buy, 1.0f);
}

// An unknown item leaves the previous pictures and price in place but clears m_hasItem, which
// makes the buy button do nothing.
void PurchaseSingle::updateWithId(unsigned item) {
    const ITEM_PROTO* proto = itemProtoAt(item);
    m_hasItem = proto != nullptr;
    if (!proto) return;
    m_item = item;
    m_itemType = proto->itemType;
    m_price = proto->price;
    m_unlockPrice = proto->unlockPrice;
    m_priceLbl->setString(std::to_string(m_price));
    // Items count from 0 and picture names from 1: item 0 uses "item_1", "ti_1" and "ii_1".
    const std::string n = std::to_string(item + 1);
    m_icon->setSpriteFrame("item_" + n);
    m_title->setSpriteFrame("ti_" + n);
    m_desc->setSpriteFrame("ii_" + n);
    // Names and descriptions are drawn for the shop's rows: here each keeps to the room it has (the
    // ribbon right of the icon, the panel inside its rounded edge).
    ScreenFit::fit(m_title, kTitleRoom.width, kTitleRoom.height);
    // The margin is kept on both sides, so a panel 400 wide gives the description 352. Fitting
    // follows the frame change because each picture has its own size.
    ScreenFit::fit(m_desc, m_panelWidth - 2 * kDescMargin, kDescHeight);
}

void PurchaseSingle::onClickPurchase(blib::Ref*) {
    UserData* data = UserData::getInstance();
    if (!m_hasItem || !data) return;
    // Too few coins bring up a tip and leave the dialog open with nothing changed.
    if (data->getCoin() < m_price) {
        Helper::showCustomTip("tip_nocoin");
        return;
    }
    // With 1000 coins, a price of 300 and 2 pieces owned, this ends at 700 coins and 3 pieces.
    data->setCoin(data->getCoin() - m_price);
    const auto type = static_cast<UserData::ItemType>(m_itemType);
    data->setItemCnt(type, data->getItemCnt(type) + 1);
    Helper::showBuySucessTip();
    // An item beyond the name table is reported with an empty name instead of reading past its
    // end.
    const char* name = m_item < s_itemNames.size() ? s_itemNames[m_item] : "";
    Analytics::itemBought(name, m_price);
    Analytics::singleItemBought(int(m_item), int(m_stageId));
    // The events go out after coins and count are both stored, so a listener that reads them sees
    // the finished purchase.
    Helper::fireEvent(EVT_COINS_CHANGED);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
    Helper::fireEvent(EVT_ITEM_BOUGHT_IN_BATTLE, eventData(m_itemType));
    // A purchase closes the page through Pages directly, whereas close() goes through the dialog's
    // own closing first.
    Pages::getInstance()->close(PAGE_PURCHASE_SINGLE);
}

void PurchaseSingle::onClickClose(blib::Ref*) { close(); }

void PurchaseSingle::close() {
    Dialog::close([] { Pages::getInstance()->close(PAGE_PURCHASE_SINGLE); });
}
