/*
 * Builds the overlay once and reuses it. show() moves it to the current notification node, puts
 * the letters at rest, adds a fresh block layer and starts two timers, one for the hopping letters
 * and one for the spinner; hide() removes the layer and the timers. Letters and arms are plain
 * pointers to sprites in the overlay's own tree, so they hold only while those sprites stay in it.
 */
#include "game/ui/Loading.h"

#include <iterator>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "game/ui/Helper.h"

Loading* Loading::s_loading = nullptr;

namespace {
constexpr const char* kLetterFrames[] = {"ld_l", "ld_o", "ld_a",   "ld_d",   "ld_i",
                                         "ld_n", "ld_g", "ld_dot", "ld_dot", "ld_dot"};
constexpr int kHoppingLetters = 7;  // the dots stay still
constexpr int kArms = 8;
constexpr float kCell = 36;
constexpr float kFirstLetter = -180;  // from the centre
// Around the letters (at the centre + 50, hopping 30 higher) and the spinner (at the centre − 50, 44 long).
constexpr float kPlateWidth = 420, kPlateBottom = -112, kPlateTop = 122;
const char* kHopKey = "loading_letters";
const char* kSpinKey = "loading_spinner";
}  // namespace

Loading* Loading::create() {
    auto* loading = new Loading();
    loading->init();
    loading->autorelease();
    return loading;
}

Loading* Loading::getInstance() {
    if (!s_loading) {
        s_loading = create();
        s_loading->retain();  // kept for the process
    }
    return s_loading;
}

bool Loading::init() {
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    const float cx = win.width / 2, cy = win.height / 2;
    // The letters and the spinner stand on a plate of their own: over a dialog they ran into its text.
    const float wordMiddle = kFirstLetter + kCell * (std::size(kLetterFrames) - 1) / 2.0f;
    // With ten letters the middle of the word is at -180 + 36 * 9 / 2 = -18. The plate is 122 +
    // 112 = 234 high and its middle lies 5 above the centre.
    Helper::addSpr9(this, "ld_bg", {33, 33, 1, 1}, {kPlateWidth, kPlateTop - kPlateBottom},
                    {cx + wordMiddle, cy + (kPlateTop + kPlateBottom) / 2});
    for (const char* frame : kLetterFrames) m_letters.push_back(Helper::addSprite(this, frame));
    restLetters();
    for (int i = 0; i < kArms; ++i) {
        // Each arm is an empty node standing on the spinner's centre and turned about its foot,
        // with the dot at its far end; turning the node by 45 degrees a step carries the eight
        // dots round the full circle.
        blib::Node* arm = blib::Node::create();
        arm->setContentSize({2, 35});
        arm->setAnchorPoint({0.5f, 0});
        arm->setPosition(cx, cy - 50);
        arm->setRotation(static_cast<float>(i) * 45);
        addChild(arm);
        blib::Sprite* dot = Helper::addSprite(arm, "ld_0", {1, 35});
        // The mask wraps the negative value into a byte: arm 0 gets -8, which is 248, arm 1 gets
        // 217, and so on down by 31 to 31 for arm 7.
        dot->setOpacity(static_cast<uint8_t>((-31 * i - 8) & 0xFF));
        m_arms.push_back(dot);
    }
    attachToNotificationNode();
    return true;
}

// The notification node can be replaced (a new director); the overlay follows it.
void Loading::attachToNotificationNode() {
    blib::Node* top = Helper::getNotificationNode();
    if (getParent() == top) return;
    // The reference taken in getInstance() keeps the overlay alive between the two parents.
    if (getParent()) removeFromParentAndCleanup(false);
    setPosition(0, 0);
    top->addChild(this);
}

void Loading::show() {
    attachToNotificationNode();
    Helper::enterNotificationNode();
    setVisible(true);
    restLetters();
    // A second show() without a hide() replaces the layer; m_block can name only one, so hide()
    // would leave an older one behind.
    if (m_block) m_block->removeFromParentAndCleanup(true);
    m_block = Helper::addBlockLyr(this, nullptr);
    // Both run once by hand because the timers first fire after a full interval.
    hopLetters();
    stepSpinner();
    auto* scheduler = blib::Director::getInstance()->getScheduler();
    // The last of the seven hops starts at 0.6 s and ends at 1.0 s, so a wave is over before the
    // next one at 2 s.
    scheduler->schedule([this](float) { hopLetters(); }, this, 2.0f, false, kHopKey);
    scheduler->schedule([this](float) { stepSpinner(); }, this, 0.07f, false, kSpinKey);
}

void Loading::hide() {
    setVisible(false);
    if (m_block) {
        m_block->removeFromParentAndCleanup(true);
        m_block = nullptr;
    }
    unscheduleAllCallbacks();
}

// A hop cut short (its actions dropped with the director they ran on) must not leave a letter in the air.
void Loading::restLetters() {
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    for (size_t i = 0; i < m_letters.size(); ++i) {
        m_letters[i]->stopAllActions();
        m_letters[i]->setPosition(win.width / 2 + kFirstLetter + kCell * static_cast<float>(i), win.height / 2 + 50);
    }
}

void Loading::hopLetters() {
    using namespace blib;
    // The hops overlap: each starts 0.1 s after the one before but lasts 0.4 s. So a throwaway
    // node plays the timetable and each letter runs its own up and down; the node removes itself
    // at the end.
    std::vector<FiniteTimeAction*> steps;
    for (int i = 0; i < kHoppingLetters; ++i) {
        Sprite* letter = m_letters[static_cast<size_t>(i)];
        steps.push_back(CallFunc::create([letter] {
            letter->runAction(
                Sequence::create({MoveBy::create(0.2f, {0, 30}), MoveBy::create(0.2f, {0, -30})}));
        }));
        steps.push_back(DelayTime::create(0.1f));
    }
    steps.push_back(RemoveSelf::create(true));
    Node* runner = Node::create();
    addChild(runner);
    runner->runAction(Sequence::create(steps));
}

void Loading::stepSpinner() {
    const uint8_t last = m_arms.back()->getOpacity();
    // Goes from the back so that each value is read before it is overwritten. The last opacity
    // comes round to the front, and eight steps of 0.07 s make a full turn.
    for (size_t i = m_arms.size() - 1; i > 0; --i) m_arms[i]->setOpacity(m_arms[i - 1]->getOpacity());
    m_arms.front()->setOpacity(last);
}
