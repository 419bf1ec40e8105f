#include "game/screens/PageCDKey.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/TextField.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/LayerColor.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/screens/CfgDoc.h"
#include "game/screens/RewardFly.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {

// A reply cannot wrap a counter round to a small number.
unsigned plus(unsigned have, unsigned add) {
    const unsigned long long sum = static_cast<unsigned long long>(have) + add;
    return sum > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                      : static_cast<unsigned>(sum);
}

const blib::Size kSlotSize{250, 60};
// Room for the text inside the slot's rounded edge, on either side.
constexpr float kSlotMargin = 12;
constexpr float kFieldFontSize = 24;
constexpr float kFieldMinFontSize = 16;

const char* refusalTip(int state) {
    switch (state) {
        case 1: return "tip_coupon_used";
        case 2: return "tip_samecoupons";
        case 3:
        case 4: return "tip_couponinvaild";
        default: return nullptr;
    }
}

}  // namespace

bool PageCDKey::loadCdkeyCfgFrom(const uint8_t* data, size_t size, std::string& why) {
    return CfgDoc::readTexts(data, size, "text", m_texts, nullptr, why);
}

bool PageCDKey::loadCdkeyCfg() {
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile("Cdkey.cfg");
    std::string why;
    if (loadCdkeyCfgFrom(bytes.data(), bytes.size(), why)) return true;
    std::fprintf(stderr, "blib: Cdkey.cfg: %s; the code field has no placeholder\n", why.c_str());
    return false;
}

bool PageCDKey::init() {
    if (!Dialog::init(7)) return false;
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    addDecorations();

    blib::Button* close = Helper::addButton(nullptr, "bt_close", [this](blib::Ref* b) { onClickClose(b); },
                                            {hw - 45, hh - 15});
    close->setScale(0.65f);
    m_panel->addChild(close, 3);

    m_slot = Helper::addSpr9(m_panel, "slot_s_3", {20, 20, 1, 1}, kSlotSize, {-80, 160});
    blib::Button* sure = Helper::addButton(m_panel, "bt_7", [this](blib::Ref* b) { onClickSure(b); }, {130, 160});
    sure->setScale(0.7f);
    blib::Node* image = sure->getRendererNormal();
    if (!image) image = sure;
    Helper::addSprite(image, "tb_exchange", {image->getContentSize().width / 2, image->getContentSize().height / 2});

    loadCdkeyCfg();
    m_field = blib::TextField::create(m_texts.empty() ? std::string() : m_texts.front(), "", kFieldFontSize);
    // Dark text on the light slot: yellow and white, meant for a dark slot, do not read on ours.
    m_field->setPlaceHolderColor(blib::Color3B{176, 132, 72});
    m_field->setTextColor(blib::Color4B{90, 46, 0, 255});
    // The field is drawn through a window the size of the slot's inside, so that a code longer than the
    // slot never spills over the panel; fitField() keeps the end being typed in view.
    const blib::Vec2 slotAt = m_slot->getPosition();
    blib::LayerColor* window = blib::LayerColor::create(blib::Color4B{255, 255, 255, 255});
    window->setContentSize({kSlotSize.width - 2 * kSlotMargin, kSlotSize.height});
    window->setPosition(slotAt.x - kSlotSize.width / 2 + kSlotMargin, slotAt.y - kSlotSize.height / 2);
    m_fieldClip = blib::ClippingNode::create(window);
    m_panel->addChild(m_fieldClip, 2);
    m_fieldClip->addChild(m_field);
    fitField();

    // Bound to the panel, which is drawn above the backdrop: the backdrop would swallow every touch first.
    m_touch = blib::EventListenerTouchOneByOne::create();
    m_touch->setSwallowTouches(true);
    m_touch->onTouchBegan = [this](blib::Touch* t, void* e) { return onTouchBegan(t, e); };
    Pages::getInstance()->reg(PAGE_CDKEY, this);
    return true;
}

float PageCDKey::fieldRoom() { return kSlotSize.width - 2 * kSlotMargin; }

void PageCDKey::fitField() {
    const std::string& shown = m_field->getString().empty() ? m_field->getPlaceHolder() : m_field->getString();
    if (m_fitted && shown == m_fittedText) return;
    m_fitted = true;
    m_fittedText = shown;
    const float room = fieldRoom();
    // A long text is set smaller first (the placeholder comes from a data file), down to a size that still
    // reads; past that it runs on to the left, out of the window, and its end stays in view.
    m_field->setFontSize(kFieldFontSize);
    float width = m_field->getContentSize().width;
    if (width > room) {
        m_field->setFontSize(std::max(kFieldMinFontSize, kFieldFontSize * room / width));
        width = m_field->getContentSize().width;
    }
    const blib::Vec2 slotAt = m_slot->getPosition();
    const float x = width > room ? slotAt.x + room / 2 - width / 2 : slotAt.x;
    m_field->setPosition(x, slotAt.y);
}

void PageCDKey::addDecorations() {
    auto sprite = [this](const char* frame, blib::Vec2 pos, float scale, float rotation) {
        blib::Sprite* s = Helper::addSprite(m_panel, frame, pos);
        s->setScale(scale);
        s->setRotation(rotation);
    };
    sprite("rook", {-30, -73}, 2, 0);
    Helper::addSprite(m_panel, "dialog_top", {0, 300});
    Helper::addSprite(m_panel, "ti_cdkey", {0, 300});
    Helper::addSprite(m_panel, "tt_coupon_1", {0, 80});
    sprite("sc_4", {80, -50}, 1, 15);
    sprite("res_life", {-60, -40}, 0.6f, -15);
    Helper::addSprite(m_panel, "panda", {-145, -197});
    sprite("p.14", {160, -150}, 0.7f, 0);
    sprite("item_2", {-5, -140}, 0.7f, 0);
    sprite("f_bottom_3", {120, -240}, 0.6f, -15);
    sprite("p.0", {50, -180}, 0.7f, 0);
    if (auto* icon = Helper::addSpine("e_itemicon.json", "e_itemicon.atlas", m_panel)) {
        icon->setPosition(0, -150);
        icon->setScale(3);
        icon->setAnimation(0, "run", true);
    }
}

void PageCDKey::onEnter() {
    Dialog::onEnter();
    auto* dispatcher = blib::Director::getInstance()->getEventDispatcher();
    if (!m_touch->isRegistered()) dispatcher->addEventListenerWithSceneGraphPriority(m_touch.get(), m_panel);
    // Typed, pasted or set: the field follows its text on the frame after.
    schedule([this](float) { fitField(); }, "fit_field");
}

void PageCDKey::onExit() {
    blib::Director::getInstance()->getEventDispatcher()->removeEventListener(m_touch.get());
    if (m_field) m_field->detachWithIME();
    Dialog::onExit();
}

bool PageCDKey::onTouchBegan(blib::Touch* touch, void*) {
    const blib::Vec2 at = m_panel->convertToNodeSpace(touch->getLocation());
    if (m_slot->getBoundingBox().containsPoint(at))
        m_field->attachWithIME();
    else
        m_field->detachWithIME();
    return true;
}

void PageCDKey::onClickSure(blib::Ref*) {
    const std::string code = m_field->getString();
    // The server is sent the code whole or not at all: a code too long for its address is no code it
    // could know, so the player hears "invalid" rather than a network failure that never happened.
    const Hosts* hosts = Hosts::getInstance();
    if (Net::_netType.load() != 0 &&
        Net::couponUrl(Net::serverUrl(), hosts ? hosts->getUDID() : std::string(), code).empty()) {
        Helper::showCustomTip("tip_couponinvaild");
        return;
    }
    Pages::getInstance()->showLoading();
    blib::RefPtr<PageCDKey> keep(this);
    Net::requestVerifyCoupon(code, [keep, code](Net::NetErr err, const std::string& text) {
        keep->onCouponReply(err, text, code);
    });
}

void PageCDKey::onCouponReply(Net::NetErr err, const std::string& text, const std::string& code) {
    Pages* pages = Pages::getInstance();
    pages->hideLoading();
    if (err != Net::SUCCESS) {
        Helper::showNetTip();
        return;
    }
    Net::CouponReply reply;
    if (!Net::parseCouponReply(text, reply)) return;
    if (reply.state != 0) {
        if (const char* tip = refusalTip(reply.state)) Helper::showCustomTip(tip);
        return;
    }
    if (!reply.hasRewards) return;
    if (!code.empty() && UserData::getInstance()->hasCreditedCoupon(code)) {
        Helper::showCustomTip(refusalTip(1));
        return;
    }
    // Success only when the reply gave the player something: refused entries (unknown types, amounts
    // below 1) and counters already at their limit credit nothing.
    if (credit(reply.rewards, code) == 0) return;
    // The picture is "tip_verify_success", named like every other tip: a name with a trailing space
    // finds no frame, and the player would see an empty tip after a redemption that worked.
    Helper::showCustomTip("tip_verify_success");
}

std::vector<PageCDKey::Credit> PageCDKey::totals(const std::vector<Net::CouponReward>& rewards) {
    std::vector<Credit> out;
    for (const Net::CouponReward& r : rewards) {
        if (r.type < 1 || r.type > 8 || r.num <= 0) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const Credit& c) { return c.type == r.type; });
        if (it == out.end()) it = out.insert(out.end(), Credit{r.type, 0});
        it->num = plus(it->num, r.num);
    }
    return out;
}

size_t PageCDKey::credit(const std::vector<Net::CouponReward>& rewards, const std::string& code) {
    // One entry per kind of reward, written in one commit: a reply of thousands of entries costs what a
    // reply of one does, and shows one rising picture per kind, one second apart.
    const std::vector<Credit> sums = totals(rewards);
    UserData* data = UserData::getInstance();
    blib::KeyValueStore* store = blib::KeyValueStore::getInstance();
    store->beginTransaction();
    std::vector<Credit> credited;
    for (const Credit& c : sums) {
        unsigned before = 0, after = 0;
        if (c.type == 7) {
            before = data->getLifeCur();
            after = plus(before, c.num);
            if (after != before) data->setLifeCur(after);
        } else if (c.type == 8) {
            before = data->getCoin();
            after = plus(before, c.num);
            if (after != before) data->setCoin(after);
        } else {
            const auto item = static_cast<UserData::ItemType>(c.type - 1);
            before = data->getItemCnt(item);
            after = plus(before, c.num);
            if (after != before) data->setItemCnt(item, after);
        }
        if (after != before) credited.push_back({c.type, after - before});
    }
    // The code is kept with its rewards, in the same commit: a game killed in between has neither.
    if (!credited.empty() && !code.empty()) data->addCreditedCoupon(code);
    store->commitTransaction();

    const blib::Size win = blib::Director::getInstance()->getWinSize();
    float delay = 0;
    for (const Credit& c : credited) {
        if (c.type == 8) Helper::fireEvent(EVT_COINS_CHANGED);
        RewardFly::show({win.width / 2, win.height / 2}, RewardFly::pictureOf(static_cast<unsigned>(c.type), true),
                        c.num, delay);
        delay += 1;
    }
    return credited.size();
}

void PageCDKey::onClickClose(blib::Ref*) {
    Dialog::close([] { Pages::getInstance()->close(PAGE_CDKEY); });
}
