/*
 * Puts the user data into a chosen state, opens a page on it, lets it settle and takes a picture,
 * whose measure must exceed a share of the screen height H. Tests that take several pictures
 * change the state or the page between shots.
 */
#include "tests/screens/stage/StageFixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/render/LayerColor.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "engine/widgets/Button.h"
#include "game/screens/PageItem.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PageUnlockStage.h"
#include "game/screens/PurchaseSingle.h"
#include "game/screens/UnlockItem.h"

// Every stage page drawn for real over a light scene; the pictures stay in the build tree for eyes, and
// each must differ from the empty scene along the centre column where its panel is.
class StageScreenshotTest : public ScreenshotFixture<StageFixture> {
protected:
    const char* shotFolder() const override { return "stage"; }
};

TEST_F(StageScreenshotTest, StageEntryWithItemsAndTheUnlockPanel) {
    data()->setStageStars(4, 2);
    data()->setStageScore(4, 12480);
    data()->setLineCount(3);
    data()->setCurStageIdx(1);  // the unlock hint's moment
    auto* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    page->setStage(4);
    seconds(1);
    tapOn(page->getItemButton(0));
    seconds(0.5f);
    EXPECT_GT(shot("stage_enter"), H / 2);
    tap({600, 40});  // the hint goes
    tapOn(page->getItemButton(2));
    seconds(0.5f);
    EXPECT_GT(shot("unlock_item"), H / 2);
}

TEST_F(StageScreenshotTest, TheShopAndTheSingleItemDialog) {
    data()->setItemCnt(UserData::Ultra, 2);
    Pages::getInstance()->open<PageItem>(PAGE_ITEM);
    seconds(1);
    EXPECT_GT(shot("item_shop"), H / 2);
    // The shop closes first, so that the second picture measures the dialog and not the shop.
    Pages::getInstance()->close(PAGE_ITEM);
    auto* single = Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
    single->updateWithId(4);
    seconds(1);
    EXPECT_GT(shot("purchase_single"), H / 4);
}

TEST_F(StageScreenshotTest, TheGateDialogInItsThreeStates) {
    // The point table is global, so it is put back at the end; EXPECT checks do not leave the test
    // early, so that line is reached.
    const auto saved = s_pointProtos;
    // Two stages and then a gate at position 2, which asks for 6 stars or 300 coins.
    s_pointProtos = {{1, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 6, 300}};
    data()->setStageStars(1, 3);
    // 3 + 2 = 5 stars, one short of the gate's 6, so the dialog offers the price.
    data()->setStageStars(2, 2);
    data()->setCurStageIdx(2);
    auto* page = Pages::getInstance()->open<PageUnlockStage>(PAGE_UNLOCK_STAGE);
    page->updateWithIdx(2);
    seconds(1);
    EXPECT_GT(shot("unlock_stage_coins"), H / 4);
    // Now 3 + 3 = 6 stars, which opens the gate for free; the same page is updated in place.
    data()->setStageStars(2, 3);
    page->updateWithIdx(2);
    EXPECT_GT(shot("unlock_stage_free"), H / 4);
    // The frontier, 3, is now beyond the gate at 2, so it counts as passed.
    data()->setCurStageIdx(3);
    page->updateWithIdx(2);
    EXPECT_GT(shot("unlock_stage_passed"), H / 4);
    s_pointProtos = saved;
}
