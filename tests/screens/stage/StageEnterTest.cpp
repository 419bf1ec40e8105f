/*
 * Follows the stage-entry dialog from filling its slots, through selecting and unlocking items, to
 * pressing go and landing in the level. Each test sets up the player's data, opens the dialog for
 * a stage, taps, and then compares coins, stock, lives and events. The central rule is that a
 * refused start costs nothing, while a successful one buys the missing items and takes one life,
 * unless lives are unlimited. Starting takes many frames, so tests that expect a result wait for
 * the event "17:0" instead of checking at once.
 */
#include "tests/screens/stage/StageFixture.h"

#include "engine/fx/SkeletonAnimation.h"
#include "engine/widgets/Button.h"
#include "game/battle/Battle.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/UnlockItem.h"
#include "tests/support/LevelOnScreen.h"

// The stage-entry dialog opened over the map as the home map opens it.
class StageEnterTest : public StageFixture {
protected:
    // The stage is set after the page is opened, and the wait lets the drop-in finish so that
    // later taps meet the buttons at their final places.
    PageStageEnter* open(int stage) {
        PageStageEnter* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
        EXPECT_NE(page, nullptr);
        page->setStage(stage);
        seconds(0.5f);  // the drop-in
        return page;
    }
    // A tap toggles: a second call on the same slot takes the choice back, and on a locked slot it
    // opens the unlock panel instead.
    void select(PageStageEnter* page, int i) { tapOn(page->getItemButton(i)); }
    void pressGo(PageStageEnter* page) { tapOn(page->getGoButton()); }
    // With no scene running the name is empty, so a comparison with "battle" fails without
    // touching a null pointer.
    std::string runningScene() const {
        blib::Scene* s = director->getRunningScene();
        return s ? s->getSceneName() : "";
    }
};

TEST_F(StageEnterTest, TheDialogShowsTheStageAndTheItemsTheStageOffers) {
    data()->setStageScore(4, 4321);
    data()->setStageStars(4, 2);
    // More than two digits are not shown on the badge: 150 owned reads as "99".
    data()->setLineCount(150);
    PageStageEnter* page = open(4);
    EXPECT_EQ(page->getBestLabel()->getString(), "4321");
    // Two lit stars out of three slots.
    int lit = 0;
    for (blib::Node* n : page->getStarHolder()->getChildren()) lit += hasFrame(dynamic_cast<blib::Sprite*>(n), "i_star");
    EXPECT_EQ(lit, 2);
    EXPECT_TRUE(shown(page->getSlot(0).badge));
    EXPECT_EQ(page->getSlot(0).badgeLabel->getString(), "99");
    EXPECT_FALSE(shown(page->getSlot(1).badge));
    // Stage 4 offers "Board" and "Cover" locked to a player who never unlocked them.
    EXPECT_EQ(page->getSlot(0).lockSp, nullptr);
    EXPECT_NE(page->getSlot(1).lockSp, nullptr);
    EXPECT_NE(page->getSlot(2).lockSp, nullptr);
    // The unlocked state belongs to the item index, not to the stage. Setting the stage again
    // rebuilds the slots from the data, which is when the lock goes.
    data()->setLockStates(2, true);
    page->setStage(4);
    EXPECT_EQ(page->getSlot(2).lockSp, nullptr) << "an item unlocked once is selectable on every stage";
}

TEST_F(StageEnterTest, SelectingTwiceLeavesNothingChosenAndThePriceShowing) {
    PageStageEnter* page = open(4);
    select(page, 0);
    EXPECT_TRUE(page->getItemSelection()[0]);
    EXPECT_TRUE(shown(page->getSlot(0).tick));
    EXPECT_FALSE(shown(page->getSlot(0).price));
    select(page, 0);
    EXPECT_EQ(page->getItemSelection(), std::vector<bool>(3, false));
    EXPECT_TRUE(shown(page->getSlot(0).price));
    EXPECT_TRUE(shown(page->getSlot(0).coin));
    EXPECT_FALSE(shown(page->getSlot(0).tick));
    // A locked slot does not select; it opens the unlock panel.
    select(page, 1);
    EXPECT_FALSE(page->getItemSelection()[1]);
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_UNLOCK_ITEM));
}

TEST_F(StageEnterTest, ShortOfCoinsNothingIsBoughtAndNoLifeIsSpent) {
    data()->setBoardCount(2);
    // One coin short is enough to refuse the whole start, although the other chosen item is owned
    // and needs no coins.
    data()->setCoin(119);  // "Line" costs 120; "Board" is owned
    PageStageEnter* page = open(1);
    select(page, 0);
    select(page, 1);
    pressGo(page);
    // The pause gives a wrongly started entry time to show itself before the checks.
    seconds(2);
    EXPECT_EQ(data()->getCoin(), 119u);
    EXPECT_EQ(data()->getLineCount(), 0u);
    EXPECT_EQ(data()->getBoardCount(), 2u);
    // No test line sets the lives here, so 5 is what the fixture starts with.
    EXPECT_EQ(data()->getLifeCur(), 5u);
    EXPECT_FALSE(page->isEntering());
    EXPECT_TRUE(page->getGoButton()->isEnabled());
    EXPECT_EQ(count("14:0") + count("17:0"), 0);
}

TEST_F(StageEnterTest, GoBuysWhatIsNotOwnedSpendsOneLifeAndEntersTheLevel) {
    data()->setBoardCount(2);
    data()->setCoin(120);
    PageStageEnter* page = open(1);
    select(page, 0);
    select(page, 1);
    pressGo(page);
    // Without a guard against repeated presses, this one could buy, log or spend a life a second
    // time; the exact counts below would show it.
    pressGo(page);  // a second press while the start runs changes nothing
    EXPECT_EQ(data()->getCoin(), 0u);
    EXPECT_EQ(data()->getLineCount(), 1u);
    EXPECT_EQ(data()->getBoardCount(), 2u) << "an owned item is not bought again";
    EXPECT_EQ(count("9:0"), 1);
    EXPECT_EQ(analyticsCount("use_item_stage"), 1);
    EXPECT_EQ(analyticsCount("frist_start_btn"), 1);
    // Runs frame by frame until the entry reports "17:0", and gives up after 600 frames so that a
    // start that never finishes fails the check below instead of hanging.
    for (int i = 0; i < 600 && count("17:0") == 0; ++i) frames(1);
    EXPECT_EQ(count("17:0"), 1);
    EXPECT_EQ(count("14:0"), 1);
    EXPECT_EQ(data()->getLifeCur(), 4u);
    EXPECT_EQ(runningScene(), "battle");
    ASSERT_NE(blib::test::levelOnScreen(), nullptr);
    // The flags are in slot order: the two selected slots are true whether the item was just
    // bought or already owned.
    EXPECT_EQ(blib::test::levelOnScreen()->entryItems(), (std::vector<bool>{true, true, false}));
    // The page stays registered and its button is usable again, so the same object can serve the
    // next entry.
    EXPECT_TRUE(page->getGoButton()->isEnabled());
    EXPECT_TRUE(Pages::getInstance()->isRegistered(PAGE_STAGE_ENTER));
    // A life must not be taken again once the level is running, hence a second look after one more
    // second.
    seconds(1);
    EXPECT_EQ(data()->getLifeCur(), 4u);
}

TEST_F(StageEnterTest, WithoutALifeGoIsRefusedAndWithUnlimitedLivesNoneIsTaken) {
    data()->setLifeCur(0);
    PageStageEnter* page = open(1);
    pressGo(page);
    seconds(3);
    EXPECT_FALSE(page->isEntering());
    EXPECT_EQ(count("17:0"), 0);
    EXPECT_EQ(data()->getLifeCur(), 0u);

    // The timer holds an end time in device seconds, here an hour ahead. While it runs, go works
    // with 0 lives, the count stays at 0 and "14:0" is not fired.
    data()->setLifeTimer(unsigned(blib::Clock::deviceSeconds() + 3600));
    pressGo(page);
    for (int i = 0; i < 600 && count("17:0") == 0; ++i) frames(1);
    EXPECT_EQ(count("17:0"), 1);
    EXPECT_EQ(data()->getLifeCur(), 0u);
    EXPECT_EQ(count("14:0"), 0);
}

TEST_F(StageEnterTest, AStageWhoseFileWasMissingIsRefusedWithoutSpendingALife) {
    // What the launch leaves for a stage file that is missing or refused: the record with its id only.
    STAGE_PROTO missing;
    missing.id = s_stageProtos[2].id;
    // The table is indexed by stage number here, so replacing entry 2 changes what open(2) finds.
    // The id is kept and the other fields stay at their defaults.
    s_stageProtos[2] = missing;
    PageStageEnter* page = open(2);
    pressGo(page);
    seconds(3);
    EXPECT_FALSE(page->isEntering());
    EXPECT_TRUE(page->getGoButton()->isEnabled());
    // Both counts are zero or more, so a sum of 0 means that neither event came. The press was
    // refused before the start sequence began.
    EXPECT_EQ(count("17:0") + count("14:0"), 0);
    EXPECT_EQ(data()->getLifeCur(), 5u);
    EXPECT_EQ(blib::test::levelOnScreen(), nullptr);
    EXPECT_NE(runningScene(), "battle");
    EXPECT_EQ(Stage::create(2), nullptr);
}

TEST_F(StageEnterTest, OnlyTheFirstFiveStagesSendAStartEvent) {
    // The spelling "frist_start_btn" is the key looked up in the log, and the go test expects it
    // once for stage 1, so it has to match the sender letter for letter.
    const char* names[] = {"frist_start_btn", "second_start_btn", "third_start_btn", "fourth_start_btn",
                           "fifth_start_btn"};
    // Stage 6 is the first one past the five that have a name.
    PageStageEnter* page = open(6);
    pressGo(page);
    for (const char* n : names) EXPECT_EQ(analyticsCount(n), 0) << n;
}

TEST_F(StageEnterTest, UnlockingALockedItemPaysOnceAndMakesItSelectable) {
    data()->setCoin(1000);
    PageStageEnter* page = open(4);
    select(page, 2);  // "Cover", 600 to unlock
    auto* panel = dynamic_cast<UnlockItem*>(Pages::getInstance()->getRegistered(PAGE_UNLOCK_ITEM));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getItem(), 2u);
    // Style 2: the panel up and to the left of the pointer on the item.
    const blib::Vec2 pointer = panel->getChildByTag(UnlockItem::kTagPointer)->getPosition();
    // The panel's place is derived from the pointer, 150 to the left and 300 up, so moving the
    // pointer moves the panel with it.
    EXPECT_EQ(panel->getPanel()->getPosition(), pointer + blib::Vec2(-150, 300));
    // Half the content size is the button's centre in its own coordinates, converted to the world
    // because the pointer is not a child of the button. A difference of one unit is allowed for
    // rounding.
    const blib::Vec2 item = page->getItemButton(2)->convertToWorldSpace(
        {page->getItemButton(2)->getContentSize().width / 2, page->getItemButton(2)->getContentSize().height / 2});
    EXPECT_NEAR(pointer.x, item.x, 1);
    EXPECT_NEAR(pointer.y, item.y, 1);

    tapOn(panel->getUnlockButton());
    // The second tap must not pay again: 1000 - 600 leaves 400, with one "9:0" and one "13:2",
    // whose second number is the item index.
    tapOn(panel->getUnlockButton());
    EXPECT_EQ(data()->getCoin(), 400u);
    EXPECT_TRUE(data()->getLockStates(2));
    EXPECT_EQ(count("9:0"), 1);
    EXPECT_EQ(count("13:2"), 1);
    EXPECT_EQ(analyticsCount("unlock_item"), 1);
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_UNLOCK_ITEM));
    // The stage is not set again in between, so the unlock itself has to update the slot on the
    // open page.
    EXPECT_FALSE(shown(page->getSlot(2).lockSp));
    select(page, 2);
    EXPECT_TRUE(page->getItemSelection()[2]);
}

TEST_F(StageEnterTest, ATapOutsideTheUnlockPanelClosesItWithoutSpending) {
    PageStageEnter* page = open(4);
    select(page, 1);
    ASSERT_TRUE(Pages::getInstance()->isOpened(PAGE_UNLOCK_ITEM));
    // A point in the corner of the screen, clear of the panel.
    tap({5, 5});
    EXPECT_FALSE(Pages::getInstance()->isOpened(PAGE_UNLOCK_ITEM));
    // The balance was not set in this test; 100 is the fixture's starting amount.
    EXPECT_EQ(data()->getCoin(), 100u);
    EXPECT_FALSE(data()->getLockStates(1));
    // Too few coins: the unlock button does nothing.
    select(page, 1);
    auto* panel = dynamic_cast<UnlockItem*>(Pages::getInstance()->getRegistered(PAGE_UNLOCK_ITEM));
    tapOn(panel->getUnlockButton());
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_UNLOCK_ITEM));
    EXPECT_FALSE(data()->getLockStates(1));
}

TEST_F(StageEnterTest, AStageThatCannotBeBuiltCostsNoLife) {
    // No stage record 777 was loaded: go closes the cloud over the map again, with no level.
    PageStageEnter* page = open(777);
    pressGo(page);
    // Unlike a record that holds only an id, a stage with no record gets as far as the start
    // sequence. The wait ends at "17:0" or after 600 frames, and the extra second lets a late
    // scene change or life change appear before the checks.
    for (int i = 0; i < 600 && count("17:0") == 0; ++i) frames(1);
    seconds(1);
    EXPECT_NE(runningScene(), "battle");
    EXPECT_EQ(data()->getLifeCur(), 5u);
    EXPECT_EQ(count("14:0"), 0);
}
