/*
 * Runs the dialog that stands before a stage: it shows the stage's best score and stars, lets the
 * player choose items, and starts the level. init() builds the fixed parts and setStage() then
 * fills them and makes the item slots, so setStage() has to come after it. enter() checks and
 * buys, then the start passes through showLifeTip(), leaveForLevel(), buildStage() and
 * onStageBuilt() to finishEntering(), mostly by animation and event callbacks. m_slots and
 * m_selection share one index, the item's. m_entering and a blocking layer hold from the purchase
 * until finishEntering().
 */
#include "game/screens/PageStageEnter.h"

#include <cstdio>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/Stage.h"
#include "game/board/StageProto.h"
#include "game/screens/ItemProto.h"
#include "game/screens/TutorialMgr.h"
#include "game/screens/UnlockItem.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
// Decorations go on the button's normal picture, or on the button itself when it has none, so the
// result can be used without a null test.
blib::Node* imageOf(blib::Button* button) {
    blib::Sprite* image = button->getRendererNormal();
    return image ? static_cast<blib::Node*>(image) : button;
}

// The badge shows two digits at most: 7 gives "7", 250 gives "99".
std::string countText(unsigned count) { return count > 99 ? "99" : std::to_string(count); }

// An item the table does not hold has price 0, both on its label and in the sums.
uint32_t priceOf(int i) {
    const ITEM_PROTO* proto = itemProtoAt(size_t(i));
    return proto ? proto->price : 0;
}

// A skeleton from "name.json" and "name.atlas", looping "run", at `pos` on `parent`.
blib::SkeletonAnimation* addLooping(blib::Node* parent, const char* name, const blib::Vec2& pos) {
    char json[64], atlas[64];
    std::snprintf(json, sizeof json, "%s.json", name);
    std::snprintf(atlas, sizeof atlas, "%s.atlas", name);
    blib::SkeletonAnimation* spine = Helper::addSpine(json, atlas, parent);
    if (!spine) return nullptr;
    spine->setPosition(pos);
    spine->setAnimation(0, "run", true);
    return spine;
}

// Mode 0 and any value not listed share the default animation.
const char* modeAnimation(uint32_t mode) {
    switch (mode) {
    case 2: return "e_timingmode";
    case 3: return "e_downingmode";
    case 1: return "e_topingmode";
    default: return "e_savingmode";
    }
}
}  // namespace

// A start cut short (the registry emptied at shutdown) must not leave a listener that names this page.
PageStageEnter::~PageStageEnter() { Helper::unregEventListener(&m_enterOwner, 0); }

bool PageStageEnter::init() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(0)) return false;
    Pages::getInstance()->reg(PAGE_STAGE_ENTER, this);
    setOpacity(125);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "star_bg", {0, hh - 30})->setLocalZOrder(9);
    m_starHolder = Helper::addNode(m_panel, {0, hh});
    m_starHolder->setLocalZOrder(9);
    // The frame is a placeholder until setStage() picks the one for the stage's mode.
    m_modeTitle = Helper::addSprite(m_panel, "tm_1", {0, 140});
    m_modeTitle->setScale(0.8f);
    m_modeTitle->setLocalZOrder(10);
    blib::Sprite* stageWord = Helper::addSprite(m_panel, "stage_num", {0, hh - 60});
    stageWord->setLocalZOrder(10);
    // The number follows the word "Stage" instead of sitting on it; the pair stays centred.
    const float wordWidth = stageWord->getContentSize().width;
    stageWord->setPositionX(-20);
    // Anchored at its left edge, so longer numbers grow to the right. For a word 120 wide centred
    // at -20 the right edge is at 40 and the number starts at 48.
    m_stageLbl = Helper::addLabelNum(m_panel, "1", {-20 + wordWidth / 2 + 8, hh - 60}, 8);
    m_stageLbl->setAnchorPoint({0, 0.5f});
    m_stageLbl->setScale(0.8f);
    m_stageLbl->setLocalZOrder(10);

    m_go = Helper::addButton(m_panel, "bt_1", [this](blib::Ref* s) { enter(s); }, {0, -270});
    const blib::Size gs = imageOf(m_go)->getContentSize();
    Helper::addSprite(imageOf(m_go), "tb_go", {gs.width / 2, gs.height / 2});
    blib::Button* closeButton =
        Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickClose(s); }, {hw - 20, hh - 50});
    closeButton->setScale(0.8f);
    closeButton->setLocalZOrder(100);

    Helper::addSpr9(m_panel, "slot_s_3", {20, 17, 1, 1}, {240, 35}, {0, 50});
    Helper::addSprite(m_panel, "tl_best", {-100, 50}, {0, 0.5f});
    m_best = Helper::addLabelNum(m_panel, "99999", {50, 50}, 1);
    Helper::addSprite(m_panel, "line_1", {-140, 0});
    Helper::addSprite(m_panel, "line_1", {140, 0});
    Helper::addSprite(m_panel, "to_item", {0, 0});
    return true;
}

// An item is locked only when the player has not unlocked it and the stage's flags hold a 0 for
// it. The flags are keyed from 1, so item index 2 looks up key 3. A stage outside the table, or
// one without an entry for the item, locks nothing.
bool PageStageEnter::isItemLocked(int stageId, int i) {
    UserData* data = UserData::getInstance();
    if (data && data->getLockStates(unsigned(i))) return false;
    if (stageId <= 0 || size_t(stageId) >= s_stageProtos.size()) return false;
    const auto& flags = s_stageProtos[size_t(stageId)].itemFlags;
    auto it = flags.find(uint32_t(i + 1));
    return it != flags.end() && it->second == 0;
}

// False without UserData, which is what lets updateBadges() use `data` once this has answered
// true.
bool PageStageEnter::isShowNum(UserData::ItemType type) {
    UserData* data = UserData::getInstance();
    return data && data->getItemCnt(type) > 0;
}

// Can be called again for another stage: the mode animation, the stars and the slots of the last
// one are removed before new ones are made.
void PageStageEnter::setStage(int stageId) {
    m_stageId = stageId;
    UserData* data = UserData::getInstance();
    m_best->setString(std::to_string(data ? data->getStageScore(unsigned(stageId)) : 0));

    // Entry 0 of the table is not taken as a stage. For an unknown id the page is still filled,
    // with mode 0.
    const bool known = stageId > 0 && size_t(stageId) < s_stageProtos.size();
    const uint32_t mode = known ? uint32_t(s_stageProtos[size_t(stageId)].mode) : 0;
    if (m_modeSpine) m_modeSpine->removeFromParent();
    m_modeSpine = addLooping(m_panel, modeAnimation(mode), {0, 180});
    if (m_modeSpine) m_modeSpine->setLocalZOrder(0);
    // Modes count from 0 and the title frames from 1: mode 2 plays "e_timingmode" under the title
    // "tm_3".
    m_modeTitle->setSpriteFrame("tm_" + std::to_string(mode + 1));
    m_stageLbl->setString(std::to_string(stageId));

    m_starHolder->removeAllChildren();
    const uint8_t stars = data ? uint8_t(data->getStageStars(unsigned(stageId))) : 0;
    std::array<blib::Sprite*, 3> slots{};
    for (int i = 0; i < 3; ++i) {
        slots[i] = Helper::addSprite(m_starHolder, "i_star_bg", {-115.0f + 115.0f * i, 20});
        // With two stars, slots 0 and 1 get the burst and the full star, while slot 2 keeps its
        // empty frame.
        if (i >= stars) continue;
        const blib::Size s = slots[i]->getContentSize();
        if (auto* burst = addLooping(slots[i], "e_itemicon", {s.width / 2, s.height / 2})) burst->setRotation(40.0f * i);
        slots[i]->setSpriteFrame("i_star");
    }
    slots[1]->setScale(1.2f);
    slots[1]->setPositionY(40);
    slots[0]->setRotation(-15);
    slots[2]->setRotation(15);

    // Makes the slots anew, so choices made for an earlier stage are gone. It must run before
    // updateBadges(), which fills in their counts and prices.
    buildItems();
    updateBadges();

    // Left to the end because the hints take their positions from the buttons buildItems() has
    // just made.
    if (TutorialMgr* tutorial = TutorialMgr::getInstance()) {
        blib::Button* first = m_slots[0].button;
        tutorial->play(first->getParent(), 1, first->getPosition());
        // "Unlock this item" points at an item that is locked, the third when it is: a stage that locks
        // none keeps the hint for one that does.
        for (int i = kItems - 1; i >= 0; --i) {
            if (!isItemLocked(m_stageId, i)) continue;
            blib::Button* locked = m_slots[i].button;
            tutorial->play(locked->getParent(), 5, locked->getPosition() - blib::Vec2{0, 20});
            break;
        }
    }
}

void PageStageEnter::buildItems() {
    for (Slot& slot : m_slots)
        if (slot.button) slot.button->removeFromParent();
    // The other pointers in a slot name children of the button just removed, so the whole slot is
    // reset, not only the button.
    m_slots = {};
    m_selection.clear();
    for (int i = 0; i < kItems; ++i) {
        Slot& slot = m_slots[i];
        slot.button = Helper::addButton(m_panel, "item_frame", nullptr, {-150.0f + 150.0f * i, -120});
        slot.button->setSwallowTouches(false);
        // The item's index travels with the button; itemSelecting() and itemUnlock() read it back
        // with eventValue().
        slot.button->setUserData(eventData(i));
        blib::Node* image = imageOf(slot.button);
        const blib::Size s = image->getContentSize();
        const blib::Vec2 iconAt{s.width / 2, s.height / 2 + 40};
        slot.icon = Helper::addSprite(image, "item_" + std::to_string(i + 1), iconAt);
        slot.icon->setScale(0.8f);
        slot.bombSp = Helper::addSpine("e_blibbomb.json", "e_blibbomb.atlas", image);
        if (slot.bombSp) {
            slot.bombSp->setName("bombSp");
            slot.bombSp->setPosition(iconAt);
            slot.bombSp->setVisible(false);
        }
        // The choice between unlocking and selecting is made once, here; onItemUnlocked() changes
        // it for a slot that is already built.
        if (isItemLocked(m_stageId, i)) {
            slot.button->addClickEventListener([this](blib::Ref* s) { itemUnlock(s); });
            slot.lockSp = addLooping(image, "e_lock", iconAt);
            if (slot.lockSp) slot.lockSp->setName("lockSp");
        } else {
            slot.button->addClickEventListener([this](blib::Ref* s) { itemSelecting(s); });
        }
        slot.blibSp = addLooping(image, "e_blibshake", iconAt);
        if (slot.blibSp) slot.blibSp->setName("blibSp");

        slot.badge = Helper::addSprite(image, "item_num", iconAt + blib::Vec2{-50, 30});
        slot.badge->setVisible(false);
        slot.badge->setLocalZOrder(20);
        const blib::Size bs = slot.badge->getContentSize();
        slot.badgeLabel = Helper::addLabelNum(slot.badge, "0", {bs.width / 2, bs.height / 2}, 2);
        slot.badgeLabel->setSpacing(-5);
        slot.badgeLabel->setScale(0.8f);
        slot.badgeLabel->setName("Lbl");

        // The price and coin share one strip of the slot with the tick and the "chosen" sign.
        // showPrice() and itemSelecting() must not show both pairs at once.
        slot.price = Helper::addLabelNum(image, std::to_string(priceOf(i)), {s.width / 2, 50}, 1);
        slot.price->setSpacing(-5);
        slot.coin = Helper::addSprite(image, "res_coin", {20, 50});
        slot.coin->setScale(0.5f);
        slot.tick = Helper::addSprite(image, "select", {20, 50});
        slot.tick->setVisible(false);
        slot.chosen = Helper::addSprite(image, "tt_haschosen", {s.width / 2, 50});
        slot.chosen->setScale(1.5f);
        slot.chosen->setVisible(false);
        // One entry per slot, in slot order. The bounds tests elsewhere use this size, so the loop
        // must not skip an item.
        m_selection.push_back(false);
    }
}

void PageStageEnter::updateBadges() {
    UserData* data = UserData::getInstance();
    for (int i = 0; i < kItems; ++i) {
        Slot& slot = m_slots[i];
        // Before the first setStage() the slots are empty, and an items event may already arrive;
        // showPrice() would then use null sprites.
        if (!slot.badge) continue;
        const auto type = static_cast<UserData::ItemType>(i);
        const bool show = isShowNum(type);
        if (show) slot.badgeLabel->setString(countText(data->getItemCnt(type)));
        slot.badge->setVisible(show);
        showPrice(i);
    }
}

// An item the player owns costs nothing here: its price shows only while it would be bought, that is
// when it is neither owned nor chosen.
void PageStageEnter::showPrice(int i) {
    Slot& slot = m_slots[size_t(i)];
    const bool owned = isShowNum(static_cast<UserData::ItemType>(i));
    // The bounds test treats an item without an entry in m_selection as not chosen.
    const bool chosen = size_t(i) < m_selection.size() && m_selection[size_t(i)];
    slot.coin->setVisible(!owned && !chosen);
    slot.price->setVisible(!owned && !chosen);
}

// Toggles one slot: the tick, the sign and the burst follow the new state, the shaking figure the
// old one. No coins move here; enter() settles the purchase, so a choice can be taken back freely.
void PageStageEnter::itemSelecting(blib::Ref* button) {
    auto* node = dynamic_cast<blib::Node*>(button);
    if (!node) return;
    const auto i = size_t(eventValue(node->getUserData()));
    if (i >= m_selection.size()) return;
    Slot& slot = m_slots[i];
    const bool old = m_selection[i];
    // The burst plays when an item is chosen; taking the choice back merely hides it.
    if (!old && slot.bombSp) slot.bombSp->setAnimation(0, "run", false);
    slot.tick->setVisible(!old);
    slot.chosen->setVisible(!old);
    if (slot.bombSp) slot.bombSp->setVisible(!old);
    m_selection[i] = !old;
    showPrice(int(i));
    if (slot.blibSp) slot.blibSp->setVisible(old);
}

void PageStageEnter::itemUnlock(blib::Ref* button) {
    auto* node = dynamic_cast<blib::Button*>(button);
    if (!node) return;
    const auto i = unsigned(eventValue(node->getUserData()));
    UnlockItem* panel = Pages::getInstance()->open<UnlockItem>(PAGE_UNLOCK_ITEM);
    if (!panel) return;
    panel->updateWithProtoId(i);
    blib::Node* image = imageOf(node);
    const blib::Size s = image->getContentSize();
    // The pointer belongs to the unlock panel and the slot to this dialog, so the slot's centre is
    // converted through world coordinates.
    if (blib::Node* pointer = panel->getChildByTag(UnlockItem::kTagPointer))
        pointer->setPosition(panel->convertToNodeSpace(image->convertToWorldSpace({s.width / 2, s.height / 2})));
    panel->updateWithStyle(static_cast<unsigned char>(i));
}

void PageStageEnter::onItemUnlocked(int i) {
    // The index comes from an event, so it is checked against the range and against slots that are
    // not built yet.
    if (i < 0 || i >= kItems || !m_slots[i].button) return;
    Slot& slot = m_slots[i];
    // Gives the slot the click that buildItems() gives an unlocked one, so the item can be chosen
    // without rebuilding the page.
    slot.button->addClickEventListener([this](blib::Ref* s) { itemSelecting(s); });
    if (slot.lockSp) slot.lockSp->setVisible(false);
    updateBadges();
    Helper::showBuySucessTip();
    Analytics::itemUnlocked(s_itemNames[size_t(i)]);
}

// Adds up only the chosen items the player has none of. With items at 300 and 500 chosen and the
// first one owned, 500 coins are enough. The sum has 64 bits, so several 32-bit prices cannot wrap
// it.
bool PageStageEnter::checkCoin() const {
    UserData* data = UserData::getInstance();
    if (!data) return false;
    uint64_t sum = 0;
    for (size_t i = 0; i < m_selection.size(); ++i)
        if (m_selection[i] && data->getItemCnt(static_cast<UserData::ItemType>(i)) == 0) sum += priceOf(int(i));
    return data->getCoin() >= sum;
}

// A life timer other than 0 is enough even with no lives left, matching onStageBuilt(), which
// takes no life in that case.
bool PageStageEnter::haveLife() const {
    UserData* data = UserData::getInstance();
    return data && (data->getLifeTimer() != 0 || data->getLifeCur() != 0);
}

void PageStageEnter::enter(blib::Ref*) {
    if (m_entering) return;
    // Off while the checks run; each refusal below must switch it on again before it returns. The
    // checks come first because nothing is spent until all have passed.
    m_go->setEnabled(false);
    // The map opens this dialog only with a life to spend, but lives can run out while it is open.
    if (!haveLife()) {
        m_go->setEnabled(true);
        Helper::showCustomTip("tip_nolife");
        return;
    }
    if (!checkCoin()) {
        m_go->setEnabled(true);
        Helper::showCustomTip("tip_nocoin");
        return;
    }
    // A stage whose file was missing or damaged has no board: nothing is spent on it.
    if (!Stage::isPlayable(uint16_t(m_stageId))) {
        m_go->setEnabled(true);
        Helper::showCustomTip("tip_notopen");
        return;
    }
    // Set past the last refusal. From here finishEntering() is the one place that clears the flag,
    // takes the block away and enables the button.
    m_entering = true;
    m_enterBlock = Helper::addBlockLyr(this, nullptr);
    m_enterBlock->setLocalZOrder(1000);
    buyChosenItems();
    Analytics::stageStarted(m_stageId);
    // The tip announces the life before it is taken: the count drops later, in onStageBuilt().
    showLifeTip("-1", [this] { leaveForLevel(); });
}

void PageStageEnter::buyChosenItems() {
    UserData* data = UserData::getInstance();
    bool bought = false;
    for (size_t i = 0; i < m_selection.size(); ++i) {
        const auto type = static_cast<UserData::ItemType>(i);
        // The same condition as in checkCoin(); change both together, or the sum checked and the
        // sum spent drift apart. An item in stock costs nothing and keeps its count here.
        if (!m_selection[i] || data->getItemCnt(type) != 0) continue;
        const uint32_t price = priceOf(int(i));
        // Relies on checkCoin() having passed in enter(): there is no second test before the
        // subtraction.
        data->setCoin(data->getCoin() - price);
        data->setItemCnt(type, data->getItemCnt(type) + 1);
        Analytics::itemBought(s_itemNames[i], price);
        Analytics::itemUsed(s_itemNames[i]);
        Analytics::itemBoughtForStage(s_itemNames[i], m_stageId);
        bought = true;
    }
    if (!bought) return;
    // Sent once after the loop. EVT_ITEMS_CHANGED comes back to updateBadges(), which then shows a
    // bought item as owned.
    Helper::fireEvent(EVT_COINS_CHANGED);
    Helper::fireEvent(EVT_ITEMS_CHANGED);
}

void PageStageEnter::showLifeTip(const std::string& text, std::function<void()> callback) {
    using namespace blib;
    Node* tip = Helper::addNode(m_panel, m_go->getPosition() - Vec2{30, 0});
    tip->setLocalZOrder(101);
    tip->setOpacity(0);
    Sprite* life = Helper::addSprite(tip, "res_life", {0, 0});
    LabelNum* label = Helper::addLabelNum(tip, text, {life->getContentSize().width / 2, 0}, 4);
    label->setAnchorPoint({0, 0.5f});
    // Rises and appears in 0.2 seconds, holds for 0.3, rises and fades in 0.2: the callback comes
    // after 0.7 seconds, and the level does not start to build before that.
    tip->runAction(Sequence::create({
        Spawn::create({MoveBy::create(0.2f, {0, 100}), FadeIn::create(0.2f)}),
        DelayTime::create(0.3f),
        Spawn::create({MoveBy::create(0.2f, {0, 30}), FadeOut::create(0.2f)}),
        CallFunc::create([tip, callback = std::move(callback)] {
            tip->removeFromParent();
            if (callback) callback();
        }),
    }));
}

void PageStageEnter::leaveForLevel() {
    Helper::enterNotificationNode();
    const blib::Size win = blib::Director::getInstance()->getWinSize();
    blib::SkeletonAnimation* cloud = Helper::addSpine("e_cloud.json", "e_cloud.atlas", nullptr);
    // Without the cloud skeleton the stage is built at once; the null is passed along so that
    // onStageBuilt() takes its timed way out.
    if (!cloud) {
        buildStage(nullptr);
        return;
    }
    cloud->setName("cloudSpine");
    cloud->setPosition(win.width / 2, win.height / 2);
    cloud->setTimeScale(1);
    // Hung on the notification node instead of this page, so that the cloud stays on screen while
    // the scenes change beneath it.
    Helper::getNotificationNode()->addChild(cloud, -1);
    // buildStage() may reach onStageBuilt() at once and install the next listener there, so this
    // one is cleared before the call, not after it.
    cloud->setCompleteListener([this, cloud](blib::TrackEntry*) {
        cloud->setCompleteListener(nullptr);
        buildStage(cloud);
    });
    cloud->setAnimation(0, "open", false);
}

// The loading sign shown here is taken down in onStageBuilt(), so both ways out of this function
// have to lead there.
void PageStageEnter::buildStage(blib::SkeletonAnimation* cloud) {
    Pages::getInstance()->showLoading();
    Stage* stage = Stage::create(uint16_t(m_stageId));
    if (!stage) {
        onStageBuilt(nullptr, cloud);
        return;
    }
    // Registered after create() has returned, so the event has to come later than that call. The
    // owner is m_enterOwner because onExit() drops the listeners held under `this`, and this one
    // has to outlast it.
    Helper::regEventListener(EVT_STAGE_BUILT, [this, stage, cloud](blib::EventCustom*) {
        Helper::unregEventListener(&m_enterOwner, EVT_STAGE_BUILT);
        onStageBuilt(stage, cloud);
    }, &m_enterOwner);
}

// Without a board (a stage the table does not hold) the cloud opens again over the map.
void PageStageEnter::onStageBuilt(Stage* stage, blib::SkeletonAnimation* cloud) {
    if (stage) {
        // The life goes once there is a level to play: a stage that cannot be built costs nothing.
        UserData* data = UserData::getInstance();
        // With no timer running, 5 lives become 4; while the timer is not 0 the count stays as it
        // is.
        if (data->getLifeTimer() == 0 && data->getLifeCur() != 0) {
            data->setLifeCur(data->getLifeCur() - 1);
            Helper::fireEvent(EVT_LIVES_CHANGED);
        }
        Pages::getInstance()->pushScene(Battle::scene(stage, true));
    }
    Pages::getInstance()->hideLoading();
    if (cloud) {
        // Replaces the listener of the "open" run; the start counts as finished only when the
        // cloud has played its "close".
        cloud->setCompleteListener([this, cloud](blib::TrackEntry*) { onCloudClosed(cloud); });
        cloud->setAnimation(0, "close", false);
        return;
    }
    // Without the cloud the level still waits for the transition's end: let its scene enter first.
    blib::Node* later = Helper::addNode(Helper::getNotificationNode());
    later->runAction(blib::Sequence::create(
        {blib::DelayTime::create(0.1f), blib::CallFunc::create([this] { finishEntering(); }), blib::RemoveSelf::create()}));
}

void PageStageEnter::onCloudClosed(blib::SkeletonAnimation* cloud) {
    cloud->setCompleteListener(nullptr);
    finishEntering();
    // Off the screen on the next frame, outside the skeleton's own listener.
    Helper::removeNextFrame(cloud);
}

// Also reached when no stage was built, which leaves the dialog usable again over the map. The
// event goes out last, when the flag, the block and the button are already back in order.
void PageStageEnter::finishEntering() {
    m_entering = false;
    if (m_enterBlock) m_enterBlock->removeFromParent();
    m_enterBlock.reset();
    m_go->setEnabled(true);
    Helper::fireEvent(EVT_CLOUD_DONE);
}

void PageStageEnter::onEnter() {
    Dialog::onEnter();
    Helper::runButtonAction(m_go, 1.0f);
    // Registered on every entry and not in init(), since onExit() takes the listeners under `this`
    // away and the page can enter again after a level.
    Helper::regEventListener(EVT_ITEMS_CHANGED, [this](blib::EventCustom*) { updateBadges(); }, this);
    Helper::regEventListener(EVT_ITEM_UNLOCKED, [this](blib::EventCustom* e) {
        onItemUnlocked(int(eventValue(e->getUserData())));
    }, this);
}

void PageStageEnter::onExit() {
    Helper::unregEventListener(this, 0);
    Dialog::onExit();
}

// The page leaves the registry before `done` is called, so `done` can open another page without
// this one still being listed.
void PageStageEnter::close(Done done) {
    Dialog::close([done = std::move(done)] {
        Pages::getInstance()->close(PAGE_STAGE_ENTER);
        if (done) done();
    });
}

void PageStageEnter::onClickClose(blib::Ref*) { close(nullptr); }
