#include "tests/screens/stage/StageFixture.h"

#include <functional>

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Button.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageItem.h"
#include "game/screens/PageStageEnter.h"
#include "game/screens/PageTutorial.h"
#include "game/screens/PurchaseSingle.h"
#include "game/screens/UnlockItem.h"
#include "game/ui/Loading.h"

// The stage pages on a 540 × 960 window (the design 640 wide and 1138 high, as the game fits it), drawn
// for real: what each label and picture takes on the screen, against the panel it belongs to. The
// pictures stay in the build tree (tests/screens/layout) for eyes.
class LayoutTest : public ScreenshotFixture<StageFixture> {
protected:
    const char* shotFolder() const override { return "layout"; }
    blib::Size frameSize() const override { return {540, 960}; }
    blib::Size designSize() const override { return {640, 640.0f * 960 / 540}; }

    // A node's box on the screen, from its content and its own and its ancestors' scales and places.
    static blib::Rect box(const blib::Node* n) {
        const blib::Size s = n->getContentSize();
        const blib::Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
        return blib::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    static bool inside(const blib::Rect& in, const blib::Rect& out, float slack = 0.5f) {
        return in.getMinX() >= out.getMinX() - slack && in.getMaxX() <= out.getMaxX() + slack &&
               in.getMinY() >= out.getMinY() - slack && in.getMaxY() <= out.getMaxY() + slack;
    }
    static bool overlap(const blib::Rect& a, const blib::Rect& b) {
        return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
               b.getMinY() < a.getMaxY();
    }
    blib::Rect screen() const {
        const blib::Size s = director->getVisibleSize();
        return blib::Rect(0, 0, s.width, s.height);
    }
    // The first shown sprite under `root` that shows `frame`.
    static blib::Sprite* find(blib::Node* root, const std::string& frame) {
        for (blib::Node* c : root->getChildren()) {
            if (auto* s = dynamic_cast<blib::Sprite*>(c); s && hasFrame(s, frame) && s->isVisible()) return s;
            if (blib::Sprite* s = find(c, frame)) return s;
        }
        return nullptr;
    }
    static std::string why(const blib::Rect& in, const blib::Rect& out) {
        auto r = [](const blib::Rect& x) {
            return "(" + std::to_string(int(x.getMinX())) + "," + std::to_string(int(x.getMinY())) + ")-(" +
                   std::to_string(int(x.getMaxX())) + "," + std::to_string(int(x.getMaxY())) + ")";
        };
        return r(in) + " in " + r(out);
    }
};

// The two hints of the stage entry: neither cloud covers the mode's title, both stay on the screen,
// and "unlock this item" points at an item that is locked, or waits for a stage that locks one.
TEST_F(LayoutTest, StageEntryHintsLeaveTheTitleAndPointAtALockedItem) {
    auto* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    page->setStage(1);
    seconds(1);
    PageTutorial* hint = TutorialMgr::getInstance()->getShowing();
    ASSERT_TRUE(hint) << "the first item hint";
    const blib::Rect title = box(page->getModeTitle());
    EXPECT_FALSE(overlap(box(hint->getClouds()[2]), title)) << why(box(hint->getClouds()[2]), title);
    EXPECT_TRUE(inside(box(hint->getClouds()[2]), screen()));
    EXPECT_TRUE(inside(box(hint->getText()), box(hint->getClouds()[2])));
    EXPECT_GT(shot("stage-entry-hint"), H / 2);
    tap({600, 40});

    // Stage 2 offers every item unlocked: the unlock hint keeps its flag.
    data()->setCurStageIdx(1);
    page->setStage(2);
    frames(2);
    EXPECT_EQ(TutorialMgr::getInstance()->getShowing(), nullptr);
    EXPECT_EQ(data()->getIsUnlockTheProps(), 1u);

    // Stage 4 locks the second and the third: the hint points at the third.
    data()->setCurStageIdx(3);
    data()->setLineCount(3);
    page->setStage(4);
    seconds(0.5f);
    hint = TutorialMgr::getInstance()->getShowing();
    ASSERT_TRUE(hint) << "the unlock hint";
    EXPECT_EQ(data()->getIsUnlockTheProps(), 0u);
    ASSERT_TRUE(page->getSlot(2).lockSp);
    EXPECT_TRUE(box(page->getItemButton(2)).containsPoint(hint->getFinger()->convertToWorldSpace({0, 0})));
    EXPECT_FALSE(overlap(box(hint->getClouds()[2]), title));
    EXPECT_TRUE(inside(box(hint->getClouds()[2]), screen()));
    EXPECT_TRUE(inside(box(hint->getText()), box(hint->getClouds()[2])));
    EXPECT_GT(shot("stage-entry-unlock-hint"), H / 2);
}

// The item unlock panel keeps the item's name and description inside its cloud, for every item it sells.
TEST_F(LayoutTest, UnlockPanelTextStaysInItsCloud) {
    auto* page = Pages::getInstance()->open<PageStageEnter>(PAGE_STAGE_ENTER);
    data()->setIsUnlockTheProps(0);
    data()->setCurStageIdx(3);
    page->setStage(4);
    seconds(0.5f);
    for (int i : {1, 2}) {
        page->itemUnlock(page->getItemButton(i));
        frames(1);
        auto* panel = dynamic_cast<UnlockItem*>(Pages::getInstance()->getRegistered(PAGE_UNLOCK_ITEM));
        ASSERT_TRUE(panel);
        const blib::Rect cloud = box(panel->getPanel());
        for (const std::string& frame : {"ti_" + std::to_string(i + 1), "ii_" + std::to_string(i + 1)}) {
            blib::Sprite* text = find(panel->getPanel(), frame);
            ASSERT_TRUE(text) << frame;
            EXPECT_TRUE(inside(box(text), cloud, -10)) << frame << " " << why(box(text), cloud);
        }
        EXPECT_TRUE(inside(cloud, screen())) << why(cloud, screen());
        if (i == 2) {
            EXPECT_GT(shot("unlock-item"), H / 4);
        }
        tap({5, 5});  // outside: it closes
        frames(1);
    }
}

// The shop's names and descriptions read (drawn at 14 units or more) and stay in their rows, left of
// the buy buttons; a buy without the coins for it says so.
TEST_F(LayoutTest, ShopRowsReadAndTooFewCoinsSaySo) {
    data()->setIsBuyProps(0);
    data()->setItemCnt(UserData::Ultra, 2);
    auto* shop = Pages::getInstance()->open<PageItem>(PAGE_ITEM);
    seconds(1);
    for (int i = 0; i < 6; ++i) {
        blib::Node* row = shop->getBuyButton(i)->getParent();
        const blib::Rect rowBox = box(row), buy = box(shop->getBuyButton(i));
        for (const std::string& frame : {"ti_" + std::to_string(i + 1), "ii_" + std::to_string(i + 1)}) {
            blib::Sprite* text = find(row, frame);
            ASSERT_TRUE(text) << frame;
            const blib::Rect t = box(text);
            EXPECT_TRUE(inside(t, rowBox)) << frame << " " << why(t, rowBox);
            EXPECT_LE(t.getMaxX(), buy.getMinX()) << frame;
            // The pictures are drawn at 22 (descriptions) and 30 (names) units a line.
            EXPECT_GE(text->getScale() * (frame[1] == 'i' ? 22 : 30), 14) << frame;
        }
    }
    EXPECT_GT(shot("shop"), H / 2);

    data()->setCoin(10);
    shop->onPurchaseClicked(shop->getBuyButton(0));
    EXPECT_EQ(tipsShowing("tip_nocoin"), 1);
    EXPECT_EQ(data()->getLineCount(), 0u);
    EXPECT_EQ(data()->getCoin(), 10u);
}

// The single-item dialog has its title on the ribbon, the item's name on its own ribbon right of the
// icon, the description inside the panel; too few coins say so.
TEST_F(LayoutTest, TheSingleItemDialogFillsItsRibbons) {
    auto* single = Pages::getInstance()->open<PurchaseSingle>(PAGE_PURCHASE_SINGLE);
    seconds(1);
    blib::Node* panel = single->getBuyButton()->getParent();
    ASSERT_TRUE(find(panel, "tt_buy")) << "the title ribbon has its title";
    EXPECT_TRUE(inside(box(find(panel, "tt_buy")), box(find(panel, "dialog_top"))));
    blib::Scale9Sprite* ribbon = nullptr;
    for (blib::Node* c : panel->getChildren())
        if (auto* s = dynamic_cast<blib::Scale9Sprite*>(c); s && s->getContentSize().width == 200) ribbon = s;
    ASSERT_TRUE(ribbon);
    const blib::Rect frame = box(ribbon);
    for (unsigned item = 0; item < 6; ++item) {
        single->updateWithId(item);
        frames(1);
        const std::string n = std::to_string(item + 1);
        const blib::Rect title = box(find(panel, "ti_" + n)), icon = box(find(panel, "item_" + n));
        EXPECT_TRUE(inside(title, frame)) << n << " " << why(title, frame);
        EXPECT_GE(title.getMinX(), icon.getMaxX() - 6) << n << ": the name clears the icon";
        const blib::Rect desc = box(find(panel, "ii_" + n));
        EXPECT_LE(std::abs(desc.getMidX() - panel->convertToWorldSpace({0, 0}).x), 1) << n;
        EXPECT_LE(desc.size.width, single->getPanelSize().width - 40) << n;
        if (item == 4) {
            EXPECT_GT(shot("buy-dialog-row-bomb"), H / 4);
        }
    }
    data()->setCoin(0);
    single->onClickPurchase(nullptr);
    EXPECT_EQ(tipsShowing("tip_nocoin"), 1);
    EXPECT_TRUE(Pages::getInstance()->isOpened(PAGE_PURCHASE_SINGLE));
}

// The coupon page's refusal tips fit the screen, and the loading letters stand on their own plate,
// clear of each other's rows and of the screen's edges.
TEST_F(LayoutTest, CouponTipsAndTheLoadingLettersFitTheScreen) {
    Pages::getInstance()->open<PageCDKey>(PAGE_CDKEY);
    seconds(1);
    for (const char* tip : {"tip_coupon_used", "tip_samecoupons", "tip_couponinvaild", "tip_verify_success",
                            "tip_nocoin", "tip_nobrowser"}) {
        Helper::showCustomTip(tip);
        frames(1);
        for (blib::Node* t : director->getNotificationNode()->getChildren())
            for (blib::Node* c : t->getChildren())
                if (auto* frame = dynamic_cast<blib::Scale9Sprite*>(c)) {
                    EXPECT_TRUE(inside(box(frame), screen())) << tip << " " << why(box(frame), screen());
                }
        if (std::string(tip) == "tip_samecoupons") {
            seconds(0.3f);  // faded in
            EXPECT_GT(shot("coupon-tip-same-kind"), H / 4);
        }
        seconds(2);
    }
    // As the launch loads it, before the indicator is first made.
    ASSERT_TRUE(blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("loading.plist"));
    Pages::getInstance()->showLoading();
    seconds(0.5f);
    Loading* loading = Loading::getInstance();
    blib::Scale9Sprite* plate = nullptr;
    for (blib::Node* c : loading->getChildren())
        if (auto* s = dynamic_cast<blib::Scale9Sprite*>(c)) plate = s;
    ASSERT_TRUE(plate) << "the letters' plate";
    EXPECT_TRUE(inside(box(plate), screen()));
    for (blib::Sprite* letter : loading->getLetters()) EXPECT_TRUE(letter->getSpriteFrame());
    for (blib::Sprite* letter : loading->getLetters())
        EXPECT_TRUE(inside(box(letter), box(plate))) << why(box(letter), box(plate));
    for (blib::Sprite* arm : loading->getArms()) EXPECT_TRUE(inside(box(arm), box(plate)));
    EXPECT_NEAR(box(loading->getLetters().front()).getMinX() - box(plate).getMinX(),
                box(plate).getMaxX() - box(loading->getLetters().back()).getMaxX(), 8)
        << "the word is centred on its plate";
    EXPECT_GT(shot("coupon-loading"), H / 4);
    Pages::getInstance()->hideLoading();
}
