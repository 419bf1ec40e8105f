/*
 * Drives the six item buttons of a level by taps and direct clicks, and compares the stock in the
 * save data, the level's own state, the look of the buttons and the analytics log. The usual order
 * is setCount, open, startPlaying and then the taps, since the buttons take their first look from
 * the stock found at open. Tests of items chosen before the level hand chosenOnEntry to open,
 * which runs it once the page registry exists and before the scene is entered. Buttons and stock
 * share the numbering 0 to 5: Line, Board, Cover, Ultra, Bomb, Through.
 */
#include <algorithm>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Scale9Sprite.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PurchaseSingle.h"
#include "tests/battle/items/ItemsLevel.h"

using blib::Vec2;

namespace {
class ItemButtonsTest : public ItemsLevel {};

// The bin caps from left to right.
std::vector<blib::Node*> caps(Battle* battle) {
    std::vector<blib::Node*> out;
    for (blib::Node* child : battle->getChildren())
        if (child->getName() == "cap") out.push_back(child);
    // Sorted by x, so that an index means a place on the screen whatever the order of the
    // children: 0 is the leftmost cap.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->getPositionX() < b->getPositionX(); });
    return out;
}

// Before the level: the stage-entry dialog that starts it, with `items` chosen, as the player leaves it.
std::function<void()> chosenOnEntry(std::vector<int> items) {
    // The list is captured by copy because open calls this later, when the parameter of
    // chosenOnEntry is gone.
    return [items] {
        blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
        Stage::loadAllStagePoints();
        Stage::loadAllStageProto();
        auto* entry = Pages::getInstance()->getPageByTag<PageStageEnter>(PAGE_STAGE_ENTER);
        // A failed ASSERT returns from this lambda only; open would go on and start the level with
        // nothing chosen.
        ASSERT_TRUE(entry);
        entry->setStage(4);
        for (int item : items) entry->itemSelecting(entry->getItemButton(item));
    };
}
}  // namespace

TEST_F(ItemButtonsTest, ATallScreenLinesTheButtonsUpAlongTheBottomAShortOneInTwoColumns) {
    // Items 0 to 2 stand at first + step * i, items 3 to 5 at fourth + step * (i - 3). On the tall
    // screen item 2 is at x 70 + 204 = 274 and item 3 at 376, so the row goes on at the same
    // spacing. On the short one items 2 and 5 are both at y 250 - 180 = 70, in opposite columns.
    struct Case {
        blib::Size design;
        Vec2 first, step, fourth;  // screen points
    };
    const Case cases[] = {
        {{640, 1136}, {70, 90}, {102, 0}, {70 + 3 * 102, 90}},
        {{640, 960}, {40, 250}, {0, -90}, {600, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "design " << c.design.width << "x" << c.design.height);
        open(proto(), c.design);
        ASSERT_TRUE(battle);
        for (int i = 0; i < 6; ++i) {
            const Vec2 expected = i < 3 ? c.first + c.step * float(i) : c.fourth + c.step * float(i - 3);
            // Button positions are relative to the level, the table holds screen points, so they
            // are converted before the comparison.
            const Vec2 at = battle->convertToWorldSpace(button(i)->getPosition());
            EXPECT_NEAR(at.x, expected.x, 0.01f) << "item " << i;
            EXPECT_NEAR(at.y, expected.y, 0.01f) << "item " << i;
            EXPECT_EQ(button(i)->getLocalZOrder(), 200);
            EXPECT_TRUE(showsFrame(image(i), ("item_" + std::to_string(i + 1)).c_str()));
        }
        // Each design size needs its own director and view. After the last case this leaves an
        // empty new case, which TearDown ends.
        fresh();
    }
}

// The label is capped, not the stock: 150 units show as "99". Items 2 to 5 are never set here, so
// they stand for the empty stock of a new save.
TEST_F(ItemButtonsTest, TheCountShowsUpTo99AndAnEmptyStockShowsThePlusMarkerInstead) {
    setCount(UserData::Line, 150);
    setCount(UserData::Board, 3);
    open(proto());
    EXPECT_EQ(countLabel(0)->getString(), "99");
    EXPECT_TRUE(countLabel(0)->isVisible());
    EXPECT_FALSE(part(0, "res_add")->isVisible());
    EXPECT_EQ(countLabel(1)->getString(), "3");
    for (int i = 2; i < 6; ++i) {
        EXPECT_FALSE(countLabel(i)->isVisible()) << "item " << i;
        EXPECT_TRUE(part(i, "res_add")->isVisible()) << "item " << i;
    }
    // A purchase elsewhere (the event bus) refreshes the buttons.
    data()->setItemCnt(UserData::Cover, 2);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
    EXPECT_EQ(countLabel(2)->getString(), "2");
    EXPECT_TRUE(countLabel(2)->isVisible());
    EXPECT_FALSE(part(2, "res_add")->isVisible());
}

TEST_F(ItemButtonsTest, AStageThatOffersAnItemLockedShowsItLockedUntilThePlayerUnlocksIt) {
    STAGE_PROTO p = proto();
    // The first number of a pair counts items from 1, so 3 is button 2; the second is 0 for locked
    // and 1 for offered. Item 0 is not listed at all and must still be usable.
    p.itemFlags = {{3, 0}, {2, 1}};  // "Cover" locked, "Board" offered
    open(p);
    EXPECT_FALSE(button(2)->isEnabled());
    EXPECT_TRUE(image(2)->isGreyed());
    EXPECT_TRUE(part(2, "res_add")->isGreyed());
    EXPECT_TRUE(part(2, "itemTip")->isVisible());
    EXPECT_TRUE(showsFrame(part(2, "itemTip"), "tt_locked"));
    for (int i : {0, 1}) EXPECT_TRUE(isUsable(i)) << "item " << i;
    // The stock of this item is empty, so an enabled button would open the purchase dialog; the
    // lock has to win over that.
    tapItem(2);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));

    fresh();
    // This index counts from 0, unlike itemFlags, and true means unlocked. It has to be set after
    // fresh, which replaces the save, and before open.
    data()->setLockStates(2, true);
    open(p);
    EXPECT_TRUE(isUsable(2));
}

TEST_F(ItemButtonsTest, LineBoardAndCoverWorkForTheRestOfTheLevelAndTheirButtonsStayUsed) {
    // Two units each, so that one is left after use and the label reads "1" instead of giving way
    // to the plus marker.
    for (int i = 0; i < 3; ++i) setCount(i, 2);
    open(proto());
    ASSERT_TRUE(startPlaying());
    const std::vector<blib::Node*> all = caps(battle);
    ASSERT_EQ(all.size(), 5u);

    tapItem(0);
    EXPECT_TRUE(battle->longAim);
    tapItem(1);
    EXPECT_TRUE(battle->boardItem);
    EXPECT_TRUE(battle->apronNode()->isVisible());
    EXPECT_EQ(battle->apronNode()->getTag(), 1);
    tapItem(2);
    for (size_t k = 0; k < all.size(); ++k) {
        // "Cover" closes the two outermost of the five bins. The picture and the physics body of a
        // cap are checked together, as a cap that shows without its body would let bubbles
        // through.
        const bool closed = k == 0 || k == 4;
        blib::PhysicsBody* body = battle->world()->getBodyOf(all[k]);
        ASSERT_TRUE(body);
        EXPECT_EQ(all[k]->isVisible(), closed) << "cap " << k;
        EXPECT_EQ(body->isEnabled(), closed) << "cap " << k;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(i), 1u) << "item " << i;
        EXPECT_TRUE(isUsedLook(i)) << "item " << i;
        EXPECT_EQ(countLabel(i)->getString(), "1");
    }
    // The helper counts the log lines that contain the text; the quotes are part of it, so that
    // only the whole JSON string matches.
    EXPECT_EQ(analytics("\"itemUse\""), 3);
    EXPECT_EQ(analytics("\"use_item_entry\""), 3);
    EXPECT_EQ(analytics("{\"item_name\":\"Board\",\"stage_id\":\"7\"}"), 1);

    // Used buttons ignore taps, and a shot brings back only the launcher items.
    tapItem(0);
    EXPECT_EQ(count(0), 1u);
    battle->clearGrayAllItemBtn();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(isUsedLook(i)) << "item " << i;

    // The stock is in the save store, not only in memory.
    UserData::destory_instance();
    // The new instance starts without the old one's memory, so the counts read below can only come
    // from what was written to the store.
    UserData::create_instance()->loadAll();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(count(i), 1u) << "item " << i;
}

TEST_F(ItemButtonsTest, ALauncherItemChangesTheLoadedBubbleAndChoosingAnotherGivesTheFirstBack) {
    setCount(UserData::Ultra, 2);
    setCount(UserData::Bomb, 1);
    open(proto());
    ASSERT_TRUE(startPlaying());
    // The pointer is kept through the whole test: an item changes the value of the loaded bubble
    // and does not put another bubble in its place.
    BLIB* loaded = battle->current();
    ASSERT_TRUE(loaded);

    tapItem(3);
    EXPECT_EQ(loaded->value, 17);
    EXPECT_EQ(count(UserData::Ultra), 1u);
    EXPECT_TRUE(isUsedLook(3));
    // The same item again on the same bubble is refused and costs nothing; its button is disabled, and
    // even a direct call changes nothing.
    battle->onClickItem(3);
    EXPECT_EQ(count(UserData::Ultra), 1u);

    // Changing over gives back the unit of the first item: "Ultra" goes from 1 to 2 again while
    // "Bomb" goes from 1 to 0, and only the button of the item now loaded looks used.
    tapItem(4);
    EXPECT_EQ(loaded->value, 18);
    EXPECT_EQ(count(UserData::Ultra), 2u);
    EXPECT_EQ(count(UserData::Bomb), 0u);
    EXPECT_TRUE(isUsedLook(4));
    EXPECT_TRUE(isUsable(3));
    EXPECT_TRUE(isUsable(5));
    // Launcher items are reported when the bubble is fired, not when it is loaded.
    EXPECT_EQ(analytics("\"itemUse\""), 0);
    EXPECT_FALSE(countLabel(4)->isVisible());
    EXPECT_TRUE(part(4, "res_add")->isVisible());

    ASSERT_TRUE(battle->onTouchBegan(Vec2(320, 700)));
    battle->onTouchEnded(Vec2(320, 700));
    EXPECT_EQ(battle->state, FLYING);
    // Firing frees the button even though the stock is empty; a tap on it would now lead to the
    // purchase.
    EXPECT_TRUE(isUsable(4));
    EXPECT_EQ(analytics("\"item\":\"Bomb\""), 1);
}

TEST_F(ItemButtonsTest, ALauncherItemWithNothingLoadedCostsNothing) {
    setCount(UserData::Through, 1);
    // Twelve rows of stones: a shot straight up docks in a thirteenth, and the board's scroll holds the
    // refill back.
    std::vector<std::vector<uint32_t>> rows;
    // Full rows alternate between 11 and 10 bubbles, as the hexagonal grid has them.
    for (size_t r = 0; r < 12; ++r) rows.push_back(std::vector<uint32_t>(r % 2 == 0 ? 11 : 10, 10));
    open(BattleHarness::proto(rows));
    seconds(0.5);  // the tall board scrolls into view before its objective view takes the tap
    ASSERT_TRUE(startPlaying());
    tapAt(battle->convertToWorldSpace(Vec2(320, 600)));
    for (int i = 0; i < 120 && battle->current(); ++i) frame();
    ASSERT_EQ(battle->current(), nullptr) << "the shot has docked";
    // Proves that the click below falls into the gap between docking and refill; without the
    // scroll the launcher could be loaded again and the refusal would not be tested.
    ASSERT_NE(battle->busy, 0) << "the board is still scrolling";
    battle->onClickItem(5);
    EXPECT_EQ(count(UserData::Through), 1u);
    EXPECT_TRUE(isUsable(5));
    for (int i = 0; i < 60 && !battle->current(); ++i) frame();
    ASSERT_NE(battle->current(), nullptr) << "the refill after the scroll";
    // The same call now succeeds, which shows that the empty launcher was the reason for the
    // refusal and not the item or its stock.
    battle->onClickItem(5);
    EXPECT_EQ(battle->current()->value, 19);
    EXPECT_EQ(count(UserData::Through), 0u);
}

TEST_F(ItemButtonsTest, AnEmptyStockOpensTheSingleItemPurchaseAndTheBoughtUnitIsUsedAtOnce) {
    data()->setCoin(10000);
    open(proto());
    ASSERT_TRUE(startPlaying());
    tapItem(4);
    ASSERT_TRUE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));
    auto* page = Pages::getInstance()->getPageByTag<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
    EXPECT_EQ(page->getItem(), 4u);
    EXPECT_EQ(page->getStageId(), 7u);
    // Read before the purchase, while the dialog still stands for this item.
    const unsigned price = page->getPrice();
    ASSERT_GT(price, 0u);
    page->onClickPurchase(nullptr);
    frame(2);
    EXPECT_EQ(data()->getCoin(), 10000 - price);
    EXPECT_EQ(battle->current()->value, 18);
    // The unit bought is spent in the same step, so the stock ends at 0 and not at 1.
    EXPECT_EQ(count(UserData::Bomb), 0u);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));

    // Another item leaves the stage id the dialog was given.
    page->setStageId(99);
    // The page object outlives its closing, so the pointer from the first purchase still serves
    // for the second.
    tapItem(0);
    ASSERT_TRUE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));
    EXPECT_EQ(page->getItem(), 0u);
    EXPECT_EQ(page->getStageId(), 99u);
    page->onClickPurchase(nullptr);
    frame(2);
    EXPECT_TRUE(battle->longAim);
    EXPECT_EQ(count(UserData::Line), 0u);
    EXPECT_TRUE(isUsedLook(0));
}

TEST_F(ItemButtonsTest, ItemsChosenBeforeTheLevelAreAppliedOnceAtTheStartWithoutAReport) {
    setCount(UserData::Line, 2);
    setCount(UserData::Cover, 1);
    // With viaCloud set the level holds the chosen items back until EVT_CLOUD_DONE, so the long
    // aim must still be off right after open.
    open(proto(), {640, 1136}, true, chosenOnEntry({UserData::Line, UserData::Cover}));
    EXPECT_FALSE(battle->longAim);
    Helper::fireEvent(EVT_CLOUD_DONE);
    frame();
    EXPECT_TRUE(battle->longAim);
    EXPECT_FALSE(battle->boardItem);
    EXPECT_TRUE(caps(battle)[0]->isVisible());
    EXPECT_EQ(count(UserData::Line), 1u);
    EXPECT_EQ(count(UserData::Cover), 0u);
    EXPECT_TRUE(isUsedLook(0));
    EXPECT_TRUE(isUsedLook(2));
    EXPECT_TRUE(isUsable(1));
    EXPECT_EQ(analytics("\"use_item_entry\""), 0);
    ASSERT_TRUE(startPlaying());
    // Entering play must not apply the choice a second time, which would take the stock from 1 to
    // 0.
    EXPECT_EQ(count(UserData::Line), 1u);
}

TEST_F(ItemButtonsTest, TheLevelTakesOverTheChoiceOfTheStageEntryDialogThatStartedIt) {
    setCount(UserData::Line, 2);
    // Opened as a replay, the level applies the choice by the end of open, without the cloud
    // event.
    open(proto(), {640, 1136}, false, chosenOnEntry({UserData::Line}));
    EXPECT_EQ(battle->entryItems(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(battle->longAim);
    EXPECT_EQ(count(UserData::Line), 1u);
}

TEST_F(ItemButtonsTest, AReplayWithAPreLevelItemUsedUpDoesNotApplyItAgain) {
    // The replay keeps the entry dialog's choice of all three; only the "Line" stock has a unit left.
    setCount(UserData::Line, 1);
    open(proto(), {640, 1136}, true, chosenOnEntry({UserData::Line, UserData::Board, UserData::Cover}));
    // Each chosen item takes effect only if a unit can be paid for it: "Line" goes from 1 to 0 and
    // works, while the other two stay at 0 and leave the paddle and the caps hidden.
    Helper::fireEvent(EVT_CLOUD_DONE);
    frame();
    EXPECT_TRUE(battle->longAim);
    EXPECT_TRUE(isUsedLook(UserData::Line));
    EXPECT_FALSE(battle->boardItem);
    EXPECT_FALSE(battle->apronNode()->isVisible());
    EXPECT_FALSE(caps(battle)[0]->isVisible());
    for (int item : {UserData::Line, UserData::Board, UserData::Cover}) EXPECT_EQ(count(item), 0u) << "item " << item;
    // Not spent: their buttons offer them for sale instead.
    EXPECT_TRUE(isUsable(UserData::Board));
    EXPECT_TRUE(isUsable(UserData::Cover));
}

TEST_F(ItemButtonsTest, AtTheLevelEndTheLauncherItemsAreGreyedWithoutTheirTip) {
    setCount(UserData::Line, 1);
    open(proto());
    ASSERT_TRUE(startPlaying());
    battle->setGrayItemBtn(6);
    // The parts are checked one by one because isUsedLook also demands a visible tip, which must
    // be missing here.
    for (int i = 3; i < 6; ++i) {
        EXPECT_FALSE(button(i)->isEnabled()) << "item " << i;
        EXPECT_TRUE(image(i)->isGreyed()) << "item " << i;
        EXPECT_FALSE(part(i, "itemTip")->isVisible()) << "item " << i;
    }
    EXPECT_TRUE(isUsable(0));
}
