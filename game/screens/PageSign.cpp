/*
 * Draws the seven-day reward calendar, asks the server for the time when the collect button is
 * pressed, and credits the day that is due. loadSignCfg() fills the shared s_signProtos table,
 * which init() reads for pictures and counts and payDay() and showDayReward() read again, so it
 * belongs before the page is built. A collect runs from onClickSure() through onServerTime() to
 * payDay(); updateUI() then redraws, and the stamp's animation ends in showDayReward(). The
 * progress itself is two numbers in UserData: how many days are signed and the day number of the
 * last collect.
 */
#include "game/progress/Accessibility.h"
#include "game/screens/PageSign.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Actions.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GreyOut.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "game/app/StartScene.h"
#include "game/progress/Hosts.h"
#include "game/progress/UserData.h"
#include "game/screens/CfgDoc.h"
#include "game/screens/PageShared.h"
#include "game/screens/RewardFly.h"
#include "game/services/Analytics.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

std::vector<UI_SIGN_PROTO> s_signProtos;

namespace {

// On each day node the idle skeleton has tag k (0 to 5) and the burst k + 10 (10 to 15), so
// onServerTime() can look up either without mixing them.
constexpr int kBurstTagOffset = 10;
constexpr int kStampZ = 100;

// A function-local static, constructed on first use. While it is empty, onClickSure() goes to
// Net::requestServerTime.
PageSign::TimeRequest& timeRequest() {
    static PageSign::TimeRequest request;
    return request;
}

// Needs a Hosts instance, unlike PageShared::today(), which answers 0 without one.
unsigned today() { return Hosts::getDays(Hosts::getInstance()->getTime(), 0); }

blib::Button* addLabelledButton(blib::Node* parent, const char* frame, const char* label, const char* labelName,
                                Helper::ClickCallback onClick, const blib::Vec2& pos) {
    blib::Button* button = Helper::addButton(parent, frame, std::move(onClick), pos);
    blib::Node* image = button->getRendererNormal();
    if (!image) image = button;
    const blib::Size s = image->getContentSize();
    blib::Sprite* sprite = Helper::addSprite(image, label, {s.width / 2, s.height / 2});
    // The name is set on a child of the normal picture, which is where setSureLabel() searches for
    // it; keep the two in step.
    if (labelName) sprite->setName(labelName);
    return button;
}

}  // namespace

void PageSign::setTimeRequest(TimeRequest request) { timeRequest() = std::move(request); }

bool PageSign::loadSignCfgFrom(const uint8_t* data, size_t size, std::string& why) {
    CfgDoc doc;
    if (!doc.parse(data, size, why)) return false;
    const msgpack_object& root = doc.root();
    // More than seven entries are accepted and the rest ignored; fewer are refused.
    if (root.type != MSGPACK_OBJECT_ARRAY || CfgDoc::count(root) < kDays) {
        why = "the root is not an array of seven days";
        return false;
    }
    std::vector<UI_SIGN_PROTO> protos(kDays);
    for (unsigned k = 0; k < kDays; ++k) {
        const msgpack_object* day = CfgDoc::at(root, k);
        // Days 1 to 6 need three values, day 7 needs seven. The first value of a day must be an
        // integer too, although it is not used afterwards.
        const size_t need = k + 1 == kDays ? 7 : 3;
        uint32_t v[7] = {};
        if (day->type != MSGPACK_OBJECT_MAP || CfgDoc::count(*day) < need) {
            why = "day " + std::to_string(k + 1) + " is not a map of " + std::to_string(need) + " values";
            return false;
        }
        for (size_t i = 0; i < need; ++i)
            if (!CfgDoc::uintAt(*day, i, v[i])) {
                why = "day " + std::to_string(k + 1) + ": value " + std::to_string(i + 1) + " is not an integer";
                return false;
            }
        // Each pair is stored count first, id second. If day 7 holds 50, 8, 2, 1, 3, 4 after its
        // first value, the list becomes two of item 1, three of item 4, then 50 coins: the extras
        // go in before the day's own reward.
        if (k + 1 == kDays) protos[k].items = {{v[4], v[3]}, {v[6], v[5]}};
        protos[k].items.push_back({v[2], v[1]});
    }
    // The table is replaced only after all seven days were read, so a damaged file leaves the
    // previous one untouched here.
    s_signProtos = std::move(protos);
    return true;
}

bool PageSign::loadSignCfg() {
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile("sign.cfg");
    std::string why;
    // Cleared up front, because loadSignCfgFrom() keeps the old table on failure and this function
    // promises an empty one.
    s_signProtos.clear();
    if (loadSignCfgFrom(bytes.data(), bytes.size(), why)) return true;
    std::fprintf(stderr, "blib: sign.cfg: %s; the sign-in days give nothing\n", why.c_str());
    return false;
}

bool PageSign::init() {
    if (!Dialog::init(1)) return false;
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    Helper::addSprite(m_panel, "tt_sign", {0, hh});
    m_closeButton = Helper::addButton(m_panel, "bt_close", [this](blib::Ref* b) { onClickExit(b); },
                                      {hw - 55, hh - 15});
    m_closeButton->setScale(0.65f);

    m_sure = addLabelledButton(m_panel, "bt_1", "tb_sign", "sureIcon", [this](blib::Ref* b) { onClickSure(b); },
                               {100, -305});
    Helper::runButtonAction(m_sure, 1.0f);

    // Three columns at -170, 0 and 170 in two rows: k = 4 gives -170 + 170 * 1 = 0 in the lower
    // row at 90.
    for (unsigned k = 0; k < 6; ++k) addDay(k, {-170.0f + 170.0f * static_cast<float>(k % 3), k < 3 ? 290.0f : 90.0f});
    addDaySeven();
    // Has to follow addDay(), since it finds the "bg" and "dayTitle" children by name.
    highlightToday();
    if (s_useShared) addShareButton();
    Pages::getInstance()->reg(PAGE_SIGN, this);
    return true;
}

void PageSign::addDay(unsigned k, const blib::Vec2& position) {
    // Without a loaded table the day is still built, with id 0 and count 0, so the page opens
    // either way.
    SIGN_ITEM item{0, 0};
    if (k < s_signProtos.size() && !s_signProtos[k].items.empty()) item = s_signProtos[k].items.front();
    blib::Node* holder = Helper::addNode(m_panel, position);
    // The day hangs 95 below its holder. setShakeSign() turns the holder, so the day swings from a
    // point above it like a sign on a nail.
    blib::Node* day = Helper::addNode(holder, {0, -95});
    m_holders[k] = holder;
    m_days[k] = day;
    Helper::addSprite(day, "frame_2", {5, 5})->setName("bg");
    addDayNode(day, {0, 60}, "ts_" + std::to_string(item.id));
    blib::ImageView* icon = Helper::addImageView(day, "item_" + std::to_string(item.id), {0, -10});
    icon->setName("itemIcon");
    icon->setTouchEnabled(true);
    icon->addTouchEventListener([this, k, icon](blib::Ref*, blib::Widget::TouchEventType type) {
        if (type != blib::Widget::TouchEventType::ENDED) return;
        // Off for the length of the swing, so that taps do not stack rotations on one holder;
        // setShakeSign() switches it on again.
        icon->setTouchEnabled(false);
        setShakeSign(static_cast<unsigned char>(k));
    });
    // k counts from 0 and the signed days from 1: with three days signed, k = 0, 1 and 2 are
    // collected.
    const bool collected = k < UserData::getInstance()->getSignedDay();
    if (auto* idle = Helper::addSpine("e_blibshake.json", "e_blibshake.atlas", day)) {
        idle->setPosition(0, -10);
        idle->setTag(static_cast<int>(k));
        idle->setAnimation(0, "run", true);
        idle->setVisible(!collected);
    }
    if (auto* burst = Helper::addSpine("e_blibbomb.json", "e_blibbomb.atlas", day)) {
        burst->setPosition(0, -10);
        burst->setTag(static_cast<int>(k) + kBurstTagOffset);
        burst->setVisible(false);
    }
    Helper::addLabelNum(day, std::string("*").append(std::to_string(item.count)), {0, -60}, 0);
}

void PageSign::addDaySeven() {
    blib::Node* day = Helper::addNode(m_panel, {0, -180});
    // One node serves as both holder and day. It has no "itemIcon", no "dayTitle" and no tagged
    // skeletons, which is why the swing, the highlight and the burst stop at k < 6.
    m_holders[6] = day;
    m_days[6] = day;
    Helper::addSprite(day, "sign_7", {0, 0})->setName("bg");
    const blib::Vec2 at[3] = {{-130, 0}, {10, 5}, {150, 10}};
    for (int i = 0; i < 3; ++i)
        if (auto* icon = Helper::addSpine("e_itemicon.json", "e_itemicon.atlas", day)) {
            icon->setPosition(at[i]);
            icon->setRotation(40.0f * static_cast<float>(i));
            icon->setScale(1.5f);
            icon->setAnimation(0, "run", true);
        }
}

// The day the player is on: the last collected one when today is collected, the next one otherwise.
void PageSign::highlightToday() {
    UserData* data = UserData::getInstance();
    const unsigned s = data->getSignedDay();
    if (s >= 6) return;
    // With 3 days signed and the last on day 100, day 100 gives 100 + 3 - 100 - 1 = 2, the third
    // day; day 101 gives 3, the fourth. With nothing signed the last day means nothing, so the
    // first is taken.
    const unsigned k = s == 0 ? 0 : today() + s - data->getLastSignTime() - 1;
    // A game left running across several days would point past the calendar.
    if (k >= 6) return;
    blib::Node* day = m_days[k];
    if (auto* bg = day->getChildByName<blib::Sprite*>("bg")) bg->setSpriteFrame(std::string("frame_5"));
    if (blib::Node* title = day->getChildByName("dayTitle")) {
        // Both the plate and the day's text are children of the title node; they go together and
        // "ts_today" stands in for the pair.
        title->removeAllChildren();
        Helper::addSprite(title, "ts_today", {0, 0});
    }
}

void PageSign::addShareButton() {
    m_share = Helper::addButton(m_panel, "bt_8", [this](blib::Ref* b) { shareForWechatTimeLineMenuItemClick(b); },
                                {-100, -305});
    blib::Node* image = m_share->getRendererNormal();
    if (!image) image = m_share;
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, "tt_shared", {s.width / 2, 0.52f * s.height})->setScale(1.3f);
    // Opacity has to pass through the button and its picture, or the label would stand at full
    // strength while the button fades in.
    m_share->setCascadeOpacityEnabled(true);
    image->setCascadeOpacityEnabled(true);
    m_share->setOpacity(0);
    m_share->runAction(blib::FadeIn::create(1.0f));
    if (PageShared::isBonusDue())
        if (auto* hint = Helper::addSpine("e_shared.json", "e_shared.atlas", image)) {
            // The click handler finds the hint by this name under the same picture and hides it.
            hint->setName("iconSp");
            hint->setPosition(s.width / 2, s.height + 10);
            hint->setAnimation(0, "run", true);
        }
}

// With a null parent the node comes back unattached, for the caller to add.
blib::Node* PageSign::addDayNode(blib::Node* parent, const blib::Vec2& position, const std::string& title) {
    blib::Node* node = Helper::addNode(nullptr, position);
    Helper::addSprite(node, "ts_0", {0, 0});
    blib::Sprite* text = Helper::addSprite(nullptr, title, {0, 0});
    node->addChild(text, 10);
    node->setName("dayTitle");
    if (parent) parent->addChild(node, 21);
    return node;
}

void PageSign::onEnter() {
    Dialog::onEnter();
    updateUI();
    for (unsigned char k = 0; k < 6; ++k) setShakeSign(k);
}

void PageSign::setShakeSign(unsigned char day) {
    using namespace blib;
    if (day >= 6 || !m_holders[day]) return;
    Node* holder = m_holders[day];
    auto* icon = m_days[day]->getChildByName<ImageView*>("itemIcon");
    holder->setRotation(0);
    // No sequence runs in this case, so the icon that the tap switched off must be switched on
    // here.
    if (Accessibility::reducedMotion()) {
        if (icon) icon->setTouchEnabled(true);
        return;
    }
    // The turns cancel out (10 - 20 + 20 - 10 = 0) and the last step sets 0 outright against
    // rounding. The icon takes touches again after about 0.8 seconds.
    holder->runAction(Sequence::create({
        RotateBy::create(0.2f, 10),
        RotateBy::create(0.2f, -20),
        RotateBy::create(0.2f, 20),
        RotateBy::create(0.2f, -10),
        RotateTo::create(0.01f, 0),
        CallFunc::create([icon] {
            if (icon) icon->setTouchEnabled(true);
        }),
    }));
}

void PageSign::setSureLabel(const char* frame) {
    blib::Node* image = m_sure->getRendererNormal();
    if (!image) image = m_sure;
    if (auto* label = image->getChildByName<blib::Sprite*>("sureIcon")) label->setSpriteFrame(std::string(frame));
}

void PageSign::updateUI() {
    UserData* data = UserData::getInstance();
    // Capped so that s - 1 below stays a valid index into m_days.
    const unsigned s = std::min(data->getSignedDay(), kDays);
    const unsigned l = data->getLastSignTime();
    // The test comes before the decrement, so the body sees 6 down to 0 and the unsigned index
    // does not wrap inside it.
    for (unsigned k = kDays; k-- > 0;) {
        // Days past the count keep no stamp: the cycle may have started over while the game ran.
        m_days[k]->removeChildByName("signed");
        if (k < s) Helper::addSprite(m_days[k], "signed", {0, 20})->setName("signed");
    }
    if (today() == l && s > 0) {
        m_sure->setTouchEnabled(false);
        blib::GreyOut::apply(m_sure);
        setSureLabel("tb_signed");
        // A second sprite above the plain one from the loop, kept apart so that onServerTime() can
        // animate it. It has no name, so removeChildByName() above passes it over.
        if (!m_stamp) m_stamp = Helper::addSprite(m_days[s - 1], "signed", {0, 20});
        m_stamp->setLocalZOrder(kStampZ);
        m_stamp->setScale(1);
    } else {
        // Opens the share bonus again for a day not yet collected; the paid day checked by
        // PageShared::isBonusDue() stops a second payment.
        data->setIsFirstShare(0);
        m_sure->setTouchEnabled(true);
        blib::GreyOut::remove(m_sure);
        setSureLabel("tb_sign");
        if (m_stamp) m_stamp->removeFromParent();
        m_stamp = nullptr;
    }
}

void PageSign::onClickSure(blib::Ref*) {
    Pages::getInstance()->showLoading();
    const std::string url = Net::serverUrl() + "/now";
    // The reply can arrive after the page was closed; the captured reference keeps the page alive
    // until then.
    blib::RefPtr<PageSign> keep(this);
    auto reply = [keep](Net::NetErr err, unsigned time) { keep->onServerTime(err, time); };
    if (timeRequest())
        timeRequest()(url.c_str(), reply);
    else
        Net::requestServerTime(url.c_str(), reply);
}

void PageSign::onServerTime(Net::NetErr err, unsigned time) {
    using namespace blib;
    Pages* pages = Pages::getInstance();
    if (err != Net::SUCCESS) {
        Helper::showNetTip();
        pages->hideLoading();
        return;
    }
    // Comes before updateUI(), whose today() reads this clock: otherwise the fresh collect could
    // be judged by an older day.
    Hosts::getInstance()->updateServerTime(time);
    UserData* data = UserData::getInstance();
    const unsigned d = Hosts::getDays(time, 0);
    const unsigned l = data->getLastSignTime();
    // The server's day was collected already, so the page closes and pays nothing.
    if (d == l) {
        pages->hideLoading();
        close();
        return;
    }
    // With 3 days signed and the last on day 100, day 101 keeps k = 3, the fourth day, while day
    // 103 restarts at 0. Seven signed days give k = 7 and restart as well. The difference is
    // unsigned, so a server day before the last one wraps to a huge number and also restarts.
    unsigned k = data->getSignedDay();
    // The launch rule, applied again: a game kept running past a missed day or past day 7 starts over.
    if (static_cast<unsigned>(d - l) > 1 || k > 6) k = 0;
    // The day and its reward are one commit: closing the page or losing the process during the stamp
    // animation must not leave a day collected with nothing paid.
    {
        UserData::Transaction transaction;
        data->setLastSignTime(d);
        data->setSignedDay(k + 1);
        payDay(k);
    }
    if (k < 6) {
        if (Node* idle = m_days[k]->getChildByTag(static_cast<int>(k))) idle->setVisible(false);
        if (auto* burst = m_days[k]->getChildByTag<SkeletonAnimation*>(static_cast<int>(k) + kBurstTagOffset)) {
            burst->setVisible(true);
            burst->setAnimation(0, "run", false);
        }
    }
    Analytics::signInCollected();
    Helper::showCustomTip("tip_sign");
    updateUI();

    // Keeps the button shut whichever branch updateUI() took.
    m_sure->setTouchEnabled(false);
    GreyOut::apply(m_sure);
    // The pulse may stop halfway through a beat, so the scale is put back to 1 afterwards.
    m_sure->stopAllActionsByTag(Helper::kPulseTag);
    m_sure->setScale(1);
    if (m_stamp) {
        // The stamp lands from double size: after 0.7 + 0.5 = 1.2 seconds the reward flies up.
        // That is display only, as payDay() has already run.
        m_stamp->setScale(2);
        m_stamp->runAction(Sequence::create({
            DelayTime::create(0.7f),
            Spawn::create({ScaleTo::create(0.5f, 1), FadeTo::create(0.5f, 255)}),
            CallFunc::create([this, k] { showDayReward(k); }),
            DelayTime::create(1.5f),
        }));
    } else {
        showDayReward(k);
    }
    pages->hideLoading();
}

void PageSign::payDay(unsigned k) {
    if (k >= s_signProtos.size()) return;
    UserData* data = UserData::getInstance();
    bool coins = false;
    for (const SIGN_ITEM& item : s_signProtos[k].items) {
        // Ids count from 1 and item types from 0, so id 3 credits type 2. An id that is neither 1
        // to 6 nor 8 credits nothing.
        if (item.id >= 1 && item.id <= 6) {
            const auto type = static_cast<UserData::ItemType>(item.id - 1);
            data->setItemCnt(type, data->getItemCnt(type) + item.count);
        } else if (item.id == 8) {
            data->setCoin(data->getCoin() + item.count);
            coins = true;
        }
    }
    // Fired once after the loop, however many of the day's entries were coins.
    if (coins) Helper::fireEvent(EVT_COINS_CHANGED);
}

void PageSign::showDayReward(unsigned k) {
    if (k >= s_signProtos.size()) return;
    const blib::Vec2 at = m_days[k]->convertToWorldSpace({0, 0});
    float delay = 0;
    for (const SIGN_ITEM& item : s_signProtos[k].items) {
        RewardFly::show(at, RewardFly::pictureOf(item.id, false), item.count, delay);
        // The rewards follow one another by a second: the three of day 7 start at 0, 1 and 2.
        delay += 1;
    }
}

void PageSign::shareForWechatTimeLineMenuItemClick(blib::Ref*) {
    if (m_share)
        if (blib::Node* image = m_share->getRendererNormal())
            if (blib::Node* hint = image->getChildByName("iconSp")) hint->setVisible(false);
    PageShared::shareSigned();
    PageShared::payShareBonus();
}

void PageSign::onClickExit(blib::Ref*) { close(); }

void PageSign::close() { Pages::getInstance()->close(PAGE_SIGN); }
