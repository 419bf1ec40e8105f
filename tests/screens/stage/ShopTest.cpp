/*
 * Drives the two places that sell items, the shop list and the single-item dialog, by tapping
 * their buttons and then reading the player's data, the fired events and the analytics log. Coins
 * are set before each purchase so that the sums come out exactly, and the counts show that a sale
 * happens once. The list's arrows are checked against its scroll position as well.
 */
#include "tests/screens/stage/StageFixture.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "game/screens/PageItem.h"
#include "game/screens/PurchaseSingle.h"

class ShopTest : public StageFixture {};

TEST_F(ShopTest, BuyingInTheShopSpendsThePriceOnceAndTellsTheMap) {
    // 320 - 200 leaves 120, which is below the 260 of "Through" and exactly the price of "Line",
    // so one balance tests both sides of the limit.
    data()->setCoin(320);  // "Ultra" costs 200
    data()->setIsBuyProps(0);
    auto* shop = Pages::getInstance()->open<PageItem>(PAGE_ITEM);
    ASSERT_NE(shop, nullptr);
    seconds(0.5f);
    EXPECT_FALSE(shown(shop->getStockLabel(3)));
    tapOn(shop->getBuyButton(3));
    EXPECT_EQ(data()->getCoin(), 120u);
    EXPECT_EQ(data()->getUltraCount(), 1u);
    EXPECT_EQ(count("10:0"), 1);
    EXPECT_EQ(count("9:0"), 1);
    EXPECT_EQ(analyticsCount("Ultra"), 1);
    EXPECT_TRUE(shown(shop->getStockLabel(3)));
    EXPECT_EQ(shop->getStockLabel(3)->getString(), "1");
    // 120 coins: "Through" (260) cannot be bought, "Line" (120) exactly can.
    tapOn(shop->getBuyButton(5));
    EXPECT_EQ(data()->getThroughCount(), 0u);
    EXPECT_EQ(data()->getCoin(), 120u);
    tapOn(shop->getBuyButton(0));
    EXPECT_EQ(data()->getCoin(), 0u);
    EXPECT_EQ(data()->getLineCount(), 1u);
    // The stock is changed directly in the data, so the event is fired by hand to have the open
    // shop refresh its labels. A stock of 100 is shown as 99.
    data()->setItemCnt(UserData::Bomb, 100);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
    EXPECT_EQ(shop->getStockLabel(4)->getString(), "99");
}

TEST_F(ShopTest, TheArrowsFollowTheList) {
    auto* shop = Pages::getInstance()->open<PageItem>(PAGE_ITEM);
    seconds(0.5f);
    blib::ScrollView* list = shop->getList();
    // Opened at the top: only the lower arrow says there is more.
    EXPECT_EQ(shop->getUpperArrow()->getOpacity(), 0);
    EXPECT_EQ(shop->getLowerArrow()->getOpacity(), 255);
    // No frame runs between the jump and the checks, so the arrows have to change within the jump
    // itself.
    list->jumpToBottom();
    EXPECT_EQ(shop->getUpperArrow()->getOpacity(), 255);
    EXPECT_EQ(shop->getLowerArrow()->getOpacity(), 0);
    list->jumpToTop();
    EXPECT_EQ(shop->getUpperArrow()->getOpacity(), 0);
    EXPECT_EQ(shop->getLowerArrow()->getOpacity(), 255);
}

TEST_F(ShopTest, TheSingleItemDialogSellsOneUnitAndHandsItToTheLevel) {
    data()->setCoin(250);
    auto* dialog = Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
    ASSERT_NE(dialog, nullptr);
    dialog->updateWithId(4);  // "Bomb", 220
    dialog->setStageId(7);
    seconds(0.5f);
    tapOn(dialog->getBuyButton());
    tapOn(dialog->getBuyButton());
    EXPECT_EQ(data()->getCoin(), 30u);
    EXPECT_EQ(data()->getBombCount(), 1u);
    // Comparing the whole list also fixes the order and rules out extra events. The last one
    // carries the item index, 4.
    EXPECT_EQ(events, (std::vector<std::string>{"9:0", "10:0", "8:4"}));
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));
    ASSERT_EQ(analyticsCount("buy_item_entry"), 1);
    bool detail = false;
    // All three texts must stand in the same log line; matches spread over several lines do not
    // count.
    for (const std::string& line : blib::host::AnalyticsLog::recent())
        detail |= line.find("buy_item_entry") != std::string::npos && line.find("\"7\"") != std::string::npos &&
                  line.find("\"4\"") != std::string::npos;
    EXPECT_TRUE(detail) << "item_id 4 and stage_id 7";

    // Too few coins now: opened again, the buy does nothing and the dialog stays.
    Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
    seconds(0.5f);
    // The pointer from the first opening is used again, so the page object has to survive its
    // closing. The 30 coins left do not cover 220.
    tapOn(dialog->getBuyButton());
    EXPECT_EQ(data()->getBombCount(), 1u);
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));
}
