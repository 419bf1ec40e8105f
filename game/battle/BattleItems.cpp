// The six items inside a level: their buttons and stock, the paddle's levels and the three continues.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Director.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/battle/Battle.h"
#include "game/battle/ItemBar.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/Stage.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

using blib::Vec2;

namespace {
// Indexed by how many segments the paddle shows: levels 1 to 3 take 74, 4 to 6 take 120, and 7 to
// 10 take 169.
constexpr float kApronWidths[3] = {74, 120, 169};
constexpr float kApronHeight = 23;
const blib::PhysicsMaterial kApronMaterial(0.1f, 1.0f, 0.0f);

unsigned itemCount(int item) { return ItemStock::save().count(item); }

// The cast is unchecked, so only nodes from m_itemBtns may come here; addItemButtons fills that
// array with buttons alone.
blib::Button* asButton(blib::Node* node) { return static_cast<blib::Button*>(node); }

// Children go on the button's picture, so that they scale with it when it is pressed.
blib::Node* imageOf(blib::Node* button) {
    // Later lookups by name ("Lbl", "res_add", "itemTip") search the node returned here, so
    // children must be both added and found through this function.
    blib::Sprite* image = asButton(button)->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

void setGreyed(blib::Node* node, bool on) {
    // A null node or one that carries no texture fails the cast and is left alone, so callers need
    // not check the child they looked up.
    if (auto* textured = dynamic_cast<blib::TexturedNode*>(node)) textured->setGreyed(on);
}
}  // namespace

// Builds each button with its three named children first, because the lock, count and plus-mark
// passes below look them up by name. A tall screen gets one row running right in steps of 102; a
// short one gets two columns running down in steps of 90.
void Battle::addItemButtons() {
    const blib::Size win = blib::Director::getInstance()->getWinSize();
    const bool tall = win.height / win.width > 1.5f;
    auto* frames = blib::SpriteFrameCache::getInstance();
    Vec2 pos = fromWorld(tall ? Vec2(70, 90) : Vec2(40, 250));
    for (int i = 0; i < kItemCount; ++i) {
        // On a short screen the launcher items stand in a column of their own at the right edge.
        if (!tall && i == kFirstLauncherItem) pos = fromWorld(Vec2(win.width - 40, 250));
        std::string frame = "item_" + std::to_string(i + 1);
        // An item without a picture of its own borrows "item_3" rather than leaving the button
        // without a frame.
        if (!frames->getSpriteFrameByName(frame)) frame = "item_3";
        blib::Button* button = blib::Button::create(frame);
        button->setPosition(pos);
        button->addClickEventListener([this, i](blib::Ref*) { onClickItem(i); });
        addChild(button, 200);

        blib::Node* image = imageOf(button);
        const blib::Size size = image->getContentSize();
        blib::Sprite* add = Helper::addSprite(image, "res_add", Vec2(70, 70));
        add->setScale(0.4f);
        add->setName("res_add");
        blib::Sprite* tip = Helper::addSprite(image, "tt_used", Vec2(25, 70));
        tip->setRotation(-45);
        tip->setVisible(false);
        tip->setName("itemTip");
        LabelNum* count = Helper::addLabelNum(image, "0", Vec2(size.width * 0.5f, size.height * 0.1f), 5, false);
        count->setSpacing(-5);
        count->setName("Lbl");
        m_itemBtns[static_cast<size_t>(i)] = button;
        pos = pos + (tall ? Vec2(102, 0) : Vec2(0, -90));
    }

    // Only the items before the launcher ones can be locked, and the lock is read once, here. The
    // launcher items start enabled and are greyed later by setGrayItemBtn.
    for (int i = 0; i < kFirstLauncherItem; ++i) {
        blib::Node* button = m_itemBtns[static_cast<size_t>(i)];
        blib::Node* image = imageOf(button);
        const bool locked = isItemLocked(i);
        asButton(button)->setEnabled(!locked);
        setGreyed(image, locked);
        setGreyed(image->getChildByName("res_add"), locked);
        auto* tip = image->getChildByName<blib::Sprite*>("itemTip");
        if (locked) tip->setSpriteFrame(std::string("tt_locked"));
        tip->setVisible(locked);
    }
    updateItemCounts();
    updateItemResAdd();
    addApronParts();
    addCapParts();
}

bool Battle::isItemLocked(int item) const {
    // Without a stage nothing counts as locked, while missing user data counts as "not unlocked"
    // and leaves the decision to the stage's flags.
    if (!stage) return false;
    const UserData* data = UserData::getInstance();
    const bool unlocked = data && item >= 0 && data->getLockStates(static_cast<unsigned>(item));
    // The leading :: picks the free function that holds the rule; without it the name would mean
    // this method.
    return ::isItemLocked(item, unlocked, stage->proto.itemFlags);
}

// The paddle's pictures: the plank (tag 1) carrying its three segments (tags 0 to 2) and the upgrade
// flash, and the glow (tag 2) that the bounces light.
void Battle::addApronParts() {
    // showBlock calls this on every change of level, so a plank that is already there ends the
    // work and the parts are built once.
    if (m_apron->getChildByTag(1)) return;
    // Over the background and the launcher's pedestals, where falling bubbles meet it.
    m_apron->setLocalZOrder(2);
    blib::Scale9Sprite* plank = Helper::addSpr9(m_apron, "apron_a", blib::Rect(20, 8, 34, 7),
                                                blib::Size(kApronWidths[0], kApronHeight), Vec2(kApronWidths[0] / 2, 12));
    plank->setTag(1);
    plank->setLocalZOrder(1);
    for (int k = 0; k < 3; ++k) {
        // The segments sit at x 36, 83 and 130. Only the first fits the narrowest plank, so the
        // others stay hidden until showBlock widens it.
        blib::Sprite* segment = Helper::addSprite(plank, "apron_b_1", Vec2(36 + 47.0f * k, 12));
        segment->setTag(k);
        segment->setVisible(k == 0);
    }
    if (blib::SkeletonAnimation* flash = Helper::addSpine("e_boardupgrade.json", Helper::getFightAtlas(), plank)) {
        flash->setName("boardSpine");
        flash->setLocalZOrder(5);
        flash->setPosition(Vec2(kApronWidths[0] / 2, kApronHeight / 2));
    }
    // The glow is 16 wider than the plank and shares its centre, so 8 units show at either end;
    // showBlock keeps that difference at every width.
    blib::Scale9Sprite* glow = Helper::addSpr9(m_apron, "s_apron_out", blib::Rect(20, 12, 40, 9),
                                               blib::Size(kApronWidths[0] + 16, 39), Vec2(kApronWidths[0] / 2, 12));
    glow->setTag(2);
    glow->setOpacity(0);
}

// The first and fifth caps close the outer bins with a lid ("f_cap") laid along each cap's edge.
void Battle::addCapParts() {
    if (m_coverCaps[0]) return;
    // The caps in the order the physics table made them, bins 0 to 4.
    std::vector<blib::Node*> caps;
    for (blib::Node* child : getChildren())
        if (child->getName() == "cap") caps.push_back(child);
    // The outer caps are picked by index, which holds only for a full set of five. With any other
    // number m_coverCaps stays as it was and closeCoverCaps passes over its null entries.
    if (caps.size() != 5) return;
    m_coverCaps = {caps[0], caps[4]};
    for (size_t i = 0; i < m_coverCaps.size(); ++i) {
        blib::Node* cap = m_coverCaps[i];
        cap->setLocalZOrder(101);  // over the bins' front frame
        // The edges of the first and fifth caps, as the bin table lays them on their nodes.
        const Vec2 from = i == 0 ? Vec2(0, 10) : Vec2(0, -10);
        const Vec2 to = i == 0 ? Vec2(130, 0) : Vec2(125, 5);
        const Vec2 mid = (from + to) * 0.5f;
        // For the first cap, (0, 10) to (130, 0) gives the middle (65, 5) and a length of about
        // 130.4, so the lid is stretched to about 138.4, 4 units past each end.
        const float length = (to - from).length();
        // The lid's top face lies on the edge the bubbles bounce off; its handle (the picture's top 9
        // units of 30) stands above it.
        blib::Sprite* lid = Helper::addSprite(cap, "f_cap", mid, Vec2(0.5f, 21.0f / 30.0f));
        const float width = lid->getContentSize().width;
        if (width > 0) lid->setScaleX((length + 8) / width);
        // atan2 measures anticlockwise while a node's rotation runs clockwise, hence the minus
        // sign: the first lid's edge at about -4.4 degrees becomes a rotation of +4.4.
        lid->setRotation(-std::atan2(to.y - from.y, to.x - from.x) * 180.0f / 3.14159265f);
        lid->setName("lid");
        if (blib::SkeletonAnimation* puff = Helper::addSpine("e_cap.json", Helper::getFightAtlas(), cap)) {
            puff->setName("sp");
            puff->setPosition(mid);
        }
    }
}

// The label shows at most two digits, so a stock of 120 reads "99". At zero it is hidden, and
// updateItemResAdd shows the plus mark in its place.
void Battle::updateItemCounts() {
    for (int i = 0; i < kItemCount; ++i) {
        blib::Node* button = m_itemBtns[static_cast<size_t>(i)];
        if (!button) continue;
        auto* label = imageOf(button)->getChildByName<LabelNum*>("Lbl");
        const unsigned count = itemCount(i);
        label->setString(count > 99 ? "99" : std::to_string(count));
        label->setVisible(count > 0);
    }
}

void Battle::updateItemResAdd() {
    for (int i = 0; i < kItemCount; ++i)
        if (blib::Node* button = m_itemBtns[static_cast<size_t>(i)])
            imageOf(button)->getChildByName("res_add")->setVisible(itemCount(i) == 0);
}

// Resets the launcher items alone. An earlier item that was greyed as locked or used keeps its
// look and stays disabled.
void Battle::clearGrayAllItemBtn() {
    for (int i = kFirstLauncherItem; i < kItemCount; ++i) {
        blib::Node* button = m_itemBtns[static_cast<size_t>(i)];
        if (!button) continue;
        blib::Node* image = imageOf(button);
        asButton(button)->setEnabled(true);
        setGreyed(image, false);
        setGreyed(image->getChildByName("res_add"), false);
        image->getChildByName("itemTip")->setVisible(false);
    }
}

// Clears the launcher buttons first, so at most one of them is marked as used. An item's own index
// greys it with the "used" tip, kItemCount greys all launcher items without a tip (endLevel does
// this), and any other value, such as -1, only clears.
void Battle::setGrayItemBtn(int k) {
    clearGrayAllItemBtn();
    auto grey = [this](int i, bool tip) {
        blib::Node* button = m_itemBtns[static_cast<size_t>(i)];
        if (!button) return;
        blib::Node* image = imageOf(button);
        asButton(button)->setEnabled(false);
        setGreyed(image, true);
        auto* used = image->getChildByName<blib::Sprite*>("itemTip");
        if (tip) used->setSpriteFrame(std::string("tt_used"));
        used->setVisible(tip);
    };
    if (k == kItemCount) {
        for (int i = kFirstLauncherItem; i < kItemCount; ++i) grey(i, false);
    } else if (k >= 0 && k < kItemCount) {
        grey(k, true);
    }
}

// What the items do to this level.
class Battle::Items final : public ItemEffects {
public:
    explicit Items(Battle& level) : m_level(level) {}
    void lengthenAim() override { m_level.longAim = true; }
    void raisePaddle() override {
        m_level.boardItem = true;
        // Unforced, so a paddle already at level 1 or higher keeps its level.
        m_level.showBlock(1, false);
    }
    void closeOuterBins() override { m_level.closeCoverCaps(); }
    // Answers -1 when the launcher holds no bubble, a value no real bubble's uint8_t can have.
    int loadedValue() const override {
        const BLIB* loaded = m_level.m_launcher.loaded();
        return loaded ? loaded->value : -1;
    }
    // Needs a loaded bubble; ask loadedValue first, where -1 means there is none.
    void setLoadedValue(uint8_t value) override { m_level.m_launcher.loaded()->setValue(value); }

private:
    Battle& m_level;
};

void Battle::onClickItem(int item) {
    m_outside->playSound("s_click.mp3");
    // tapItem only decides what the tap means; the effect itself comes from useItem below.
    switch (tapItem(item, ItemStock::save(), Items(*this))) {
    case ItemTap::Ignored: return;
    case ItemTap::Use:
        if (isLauncherItem(item)) setGrayItemBtn(item);
        useItem(item, false);
        updateItemResAdd();
        return;
    case ItemTap::Purchase:
        // The last argument is true just for the bomb, and only while a stage exists; without a
        // stage the id passed is 0.
        m_outside->openItemPurchase(item, stage ? stage->proto.id : 0, item == UserData::Bomb && stage);
        return;
    }
}

// Returns whether the item took effect. If it did not, no button is greyed, nothing is reported
// and no event goes out from here.
bool Battle::useItem(int item, bool fromEntry) {
    Items effects(*this);
    const ItemUse use = ::useItem(item, fromEntry, ItemStock::save(), effects);
    if (!use.applied) return false;
    if (use.greysButton) setGrayItemBtn(item);
    if (use.reported) m_outside->itemUsed(s_itemNames[static_cast<size_t>(item)], stage ? stage->proto.id : 0);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
    return true;
}

// The caps are in place from the start; closing makes them visible and switches their bodies on,
// so that bubbles begin to bounce off them.
void Battle::closeCoverCaps() {
    for (blib::Node* cap : m_coverCaps) {
        if (!cap) continue;
        m_outside->playSound("s_cap.mp3");
        cap->setVisible(true);
        if (m_world)
            if (blib::PhysicsBody* body = m_world->getBodyOf(cap)) body->setEnabled(true);
        if (auto* puff = cap->getChildByName<blib::SkeletonAnimation*>("sp")) puff->setAnimation(0, "run", false);
    }
}

void Battle::showBlock(unsigned char level, bool force) {
    level = std::clamp<unsigned char>(level, 1, 10);
    // The apron's tag holds the paddle's current level. Without force the paddle only grows:
    // asking for level 3 at level 5 changes nothing.
    if (!force && m_apron->getTag() >= level) return;
    m_apron->setVisible(true);
    m_apron->setTag(level);
    // The old body has the old width and must go before the new one is added, or the apron would
    // have two.
    if (m_world)
        if (blib::PhysicsBody* old = m_world->getBodyOf(m_apron)) m_world->removeBody(old);
    addApronParts();

    const int step = (level - 1) / 3;  // 0 to 3; level 10 starts a fourth round that looks like the third
    const float w = kApronWidths[std::min(step, 2)];
    // Level 5 gives step 1: width 120, frame "apron_b_2" and two segments. Level 10 gives step 3:
    // width 169, frame "apron_b_1" and all three.
    const std::string segmentFrame = "apron_b_" + std::to_string(level - 3 * step);
    auto* plank = m_apron->getChildByTag<blib::Scale9Sprite*>(1);
    plank->setPreferredSize(blib::Size(w, kApronHeight));
    plank->setPosition(Vec2(w / 2, 12));
    if (auto* flash = plank->getChildByName<blib::SkeletonAnimation*>("boardSpine")) {
        flash->setPosition(Vec2(w / 2, kApronHeight / 2));
        flash->setAnimation(0, "run", false);
    }
    for (int k = 0; k < 3; ++k) {
        auto* segment = plank->getChildByTag<blib::Sprite*>(k);
        segment->setSpriteFrame(segmentFrame);
        segment->setPosition(Vec2(36 + 47.0f * k, 12));
        segment->setVisible(k <= step);
    }
    if (auto* glow = m_apron->getChildByTag<blib::Scale9Sprite*>(2)) {
        glow->setPosition(Vec2(w / 2, 12));
        glow->setPreferredSize(blib::Size(w + 16, 39));
    }

    blib::PhysicsBody* body =
        blib::PhysicsBody::createEdgeBox(blib::Size(w, kApronHeight), kApronMaterial, 1.0f, Vec2(w / 2, 10));
    body->setTag(TAG_APRON);
    // Mask 3 includes bit 2, the one blibFall gives falling bubbles, so they meet the paddle.
    body->setCategoryBitmask(3);
    body->setContactTestBitmask(3);
    body->setCollisionBitmask(3);
    body->setNode(m_apron);
    if (m_world) m_world->addBody(body);
    m_apron->setAnchorPoint(Helper::kMiddle);
}

void Battle::buyTime(blib::Ref*) {
    // The clock is set to 20, not raised by 20, and the label is written here rather than left for
    // the next tick.
    timeLeft = 20;
    m_timeLabel->setString("20");
    readyToStart(true);
}

void Battle::buyDropHeight(blib::Ref*) {
    // The sum is made as an int and capped before the cast, since shotsLeft is an int8_t: 125 + 6
    // gives 127 instead of wrapping to a negative number.
    shotsLeft = static_cast<int8_t>(std::min(shotsLeft + 6, 127));
    m_shotsLabel->setString(std::to_string(shotsLeft));
    hideDangerLine();
    addContinueBlibs();
    readyToStart(true);
}

void Battle::buySendBlib(blib::Ref*) {
    // Unlike buyDropHeight, this replaces the count instead of adding to it.
    shotsLeft = 6;
    m_shotsLabel->setString(std::to_string(shotsLeft));
    addContinueBlibs();
    readyToStart(true);
}

// Six more bubbles, the first of them an ultra bubble.
void Battle::addContinueBlibs() {
    if (!stage) return;
    stage->addMoreSendBlib(6);
    // The value goes to whichever bubble heads the queue after the adding; an empty queue is left
    // alone.
    if (!stage->readyBlibs.empty()) stage->readyBlibs.front()->setValue(17);
}
