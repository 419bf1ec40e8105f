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
#include "game/progress/UserData.h"
#include "game/screens/CfgDoc.h"
#include "game/screens/RewardFly.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {

// A reply cannot wrap a counter round to a small number.
unsigned plus(unsigned have, int add) {
    const unsigned long long sum = static_cast<unsigned long long>(have) + static_cast<unsigned>(add);
    return sum > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                      : static_cast<unsigned>(sum);
}

const blib::Size kSlotSize{250, 60};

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
    CfgDoc doc;
    if (!doc.parse(data, size, why)) return false;
    const msgpack_object& root = doc.root();
    if (root.type != MSGPACK_OBJECT_ARRAY || CfgDoc::count(root) == 0) {
        why = "the root is not an array of at least one element";
        return false;
    }
    std::vector<std::string> texts;
    for (size_t i = 0; i < CfgDoc::count(root); ++i) {
        const msgpack_object* e = CfgDoc::at(root, i);
        std::string text;
        if (e->type != MSGPACK_OBJECT_MAP || !CfgDoc::stringAt(*e, 0, text)) {
            why = "element " + std::to_string(i) + " has no text";
            return false;
        }
        texts.push_back(std::move(text));
    }
    m_texts.insert(m_texts.end(), texts.begin(), texts.end());
    return true;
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
    m_field = blib::TextField::create(m_texts.empty() ? std::string() : m_texts.front(), "", 24);
    // Dark text on the light slot: yellow and white, meant for a dark slot, do not read on ours.
    m_field->setPlaceHolderColor(blib::Color3B{176, 132, 72});
    m_field->setTextColor(blib::Color4B{90, 46, 0, 255});
    // The placeholder comes from a data file: a long one is set smaller rather than spill out of the slot.
    const float room = kSlotSize.width - 24;
    const float width = m_field->getLabel()->getContentSize().width;
    if (width > room) m_field->setFontSize(std::max(12.0f, 24 * room / width));
    m_field->setPosition(-80, 160);
    m_panel->addChild(m_field, 2);

    // Bound to the panel, which is drawn above the backdrop: the backdrop would swallow every touch first.
    m_touch = blib::EventListenerTouchOneByOne::create();
    m_touch->setSwallowTouches(true);
    m_touch->onTouchBegan = [this](blib::Touch* t, void* e) { return onTouchBegan(t, e); };
    Pages::getInstance()->reg(PAGE_CDKEY, this);
    return true;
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
    Pages::getInstance()->showLoading();
    blib::RefPtr<PageCDKey> keep(this);
    Net::requestVerifyCoupon(code, [keep](Net::NetErr err, const std::string& text) { keep->onCouponReply(err, text); });
}

void PageCDKey::onCouponReply(Net::NetErr err, const std::string& text) {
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
    float delay = 0;
    for (const Net::CouponReward& r : reply.rewards) {
        credit(r.type, r.num, delay);
        delay += 1;
    }
    // The picture is "tip_verify_success", named like every other tip: a name with a trailing space
    // finds no frame, and the player would see an empty tip after a redemption that worked.
    Helper::showCustomTip("tip_verify_success");
}

void PageCDKey::credit(int type, int num, float delay) {
    // A negative amount would wrap the unsigned counters round to billions.
    if (num < 0) return;
    UserData* data = UserData::getInstance();
    if (type == 7) {
        data->setLifeCur(plus(data->getLifeCur(), num));
    } else if (type == 8) {
        data->setCoin(plus(data->getCoin(), num));
        Helper::fireEvent(EVT_COINS_CHANGED);
    } else if (type >= 1 && type <= 6) {
        const auto item = static_cast<UserData::ItemType>(type - 1);
        data->setItemCnt(item, plus(data->getItemCnt(item), num));
    }
    const blib::Size win = blib::Director::getInstance()->getWinSize();
    RewardFly::show({win.width / 2, win.height / 2}, RewardFly::pictureOf(static_cast<unsigned>(type), true),
                    static_cast<unsigned>(num), delay);
}

void PageCDKey::onClickClose(blib::Ref*) {
    Dialog::close([] { Pages::getInstance()->close(PAGE_CDKEY); });
}
