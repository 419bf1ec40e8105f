/*
 * Plays short picture tips in the middle of the visible area: fade in, hold, then rise while
 * fading out. The net and buy tips are built once and kept in static references, so showing one
 * again moves it to the current notification node and restarts it. A custom tip is built for each
 * call and removes itself at the end.
 */
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "game/ui/Helper.h"

blib::RefPtr<blib::Node> Helper::s_netTip;
blib::RefPtr<blib::Node> Helper::s_buyTip;

namespace {
const blib::Rect kTipInsets{33, 33, 1, 1};
constexpr float kTipHeight = 67;

// `width` 0: the text's width + 50 (custom tips, whose frame and text also get z-orders 1 and 2).
blib::Node* buildTip(const std::string& textFrame, float width) {
    const bool custom = width == 0;
    blib::Node* tip = Helper::addNode(Helper::getNotificationNode(), {0, 0});
    blib::Sprite* text = Helper::addSprite(nullptr, textFrame, {0, 0});
    // A text 200 wide gets a frame 250 wide.
    if (custom) width = text->getContentSize().width + 50;
    if (blib::Node* frame = Helper::addSpr9(nullptr, "s_tip", kTipInsets, {width, kTipHeight}, {0, 0}))
        tip->addChild(frame, custom ? 1 : 0);
    tip->addChild(text, custom ? 2 : 0);
    return tip;
}

// A kept tip may have lost its parent with an earlier notification node; it goes onto the current one.
void attach(blib::Node* tip) {
    blib::Node* top = Helper::getNotificationNode();
    if (tip->getParent() == top) return;
    // The static reference keeps the tip alive while it has no parent.
    if (tip->getParent()) tip->removeFromParentAndCleanup(false);
    top->addChild(tip);
}

void play(blib::Node* tip, bool removeAfter) {
    using namespace blib;
    Director* director = Director::getInstance();
    const Size win = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    // Opacity and position start afresh because a finished run leaves a kept tip transparent and
    // 100 higher; MoveBy is relative, so it would climb with every showing.
    tip->setOpacity(0);
    tip->setPosition(origin.x + win.width / 2, origin.y + win.height / 2);
    // A tip shown again in mid-run must lose its old sequence, or two would move and fade it at
    // once.
    tip->stopAllActions();
    Helper::enterNotificationNode();
    std::vector<FiniteTimeAction*> steps{
        FadeIn::create(0.1f),
        DelayTime::create(1.0f),
        Spawn::create({MoveBy::create(0.4f, {0, 100}), FadeOut::create(0.4f)}),
    };
    if (removeAfter) steps.push_back(RemoveSelf::create(true));
    tip->runAction(Sequence::create(steps));
}

void showKept(blib::RefPtr<blib::Node>& kept, const char* textFrame, float width) {
    if (!kept) kept = buildTip(textFrame, width);
    attach(kept.get());
    play(kept.get(), false);
}
}  // namespace

void Helper::showNetTip() {
    showKept(s_netTip, "tip_net", 570);
}

void Helper::showBuySucessTip() {
    showKept(s_buyTip, "tip_buy", 180);
}

void Helper::showCustomTip(const std::string& frameName) {
    play(buildTip(frameName, 0), true);
}
