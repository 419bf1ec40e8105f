/*
 * Builds a dimmed layer with a panel that waits above the window, slides down to the middle on
 * entry and slides back up on closing. Its buttons write coins and stage progress straight into
 * UserData, without any check of what the player has earned. Coin changes are then announced by
 * EVT_COINS_CHANGED, while stage changes make a registered home page lay out its points again. The
 * page registers itself at the end of init(), and close() hands it back to Pages only after the
 * panel has left the window.
 */
#include "game/screens/PageDebug.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Button.h"
#include "game/board/StagePointProto.h"
#include "game/progress/UserData.h"
#include "game/screens/Home.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "host/Settings.h"

namespace {
constexpr float kPanelWidth = 480, kPanelHeight = 580;
constexpr uint8_t kVeilOpacity = 128;
const blib::Rect kFrameInsets{126, 126, 1, 1};

// A block layer over everything while the panel moves, taken away when it rests.
blib::Node* blockWhileMoving() { return Helper::addBlockLyr(nullptr, nullptr); }

// The amount is fixed text, so a change of kCoinStep has to be made here as well. The label is
// centred on the button's normal picture, or on the button itself when it has no picture.
void coinLabel(blib::Button* button, int style, float rotation) {
    blib::Node* image = button->getRendererNormal();
    if (!image) image = button;
    const blib::Size s = image->getContentSize();
    LabelNum* label = Helper::addLabelNum(image, "10000", {s.width / 2, s.height / 2}, style);
    label->setSpacing(-5);
    label->setRotation(rotation);
}
}  // namespace

// The panel hangs by the middle of its bottom edge, so a y equal to the window height puts all of
// it above the top.
blib::Vec2 PageDebug::restingPosition() const {
    const blib::Size win = getContentSize();
    return {win.width / 2, win.height};
}

bool PageDebug::init() {
    // Refused before anything is built or registered, so a failed init() leaves no trace in Pages.
    if (!blib::host::Settings::current().debugPage) return false;
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    if (!blib::LayerColor::initWithColor(blib::Color4B{0, 0, 0, 0}, win.width, win.height)) return false;
    Helper::addBlockLyr(this, nullptr);

    // Anchored at its bottom edge, so that at rest (top of the window) the whole panel is out of sight.
    m_panel = blib::Node::create();
    m_panel->setContentSize({kPanelWidth, kPanelHeight});
    m_panel->setAnchorPoint({0.5f, 0});
    m_panel->setPosition(restingPosition());
    addChild(m_panel);
    m_frame = Helper::addSpr9(m_panel, "dialog_1", kFrameInsets, {kPanelWidth, kPanelHeight},
                              {kPanelWidth / 2, kPanelHeight / 2});
    // Places are fractions of the 480 by 580 frame: 0.75 * h is 435, so the right column at x 360
    // has its buttons at y 435, 285 and 135, and the coin buttons at x 240 are at y 335 and 235.
    const float w = kPanelWidth, h = kPanelHeight;
    Helper::runButtonAction(Helper::addButton(m_frame, "bt_1", [](blib::Ref*) {}, {w / 2, 100}), 1.0f);
    Helper::addButton(m_frame, "bt_close", [this](blib::Ref* b) { close(b); }, {w - 30, h - 30});
    Helper::addButton(m_frame, "bt_opt", [this](blib::Ref* b) { clickResetAll(b); }, {0.75f * w, 0.75f * h - 150});
    Helper::addButton(m_frame, "bt_close", [this](blib::Ref* b) { clickUnlockAll(b); }, {0.75f * w, 0.75f * h});
    Helper::addButton(m_frame, "bt_close", [this](blib::Ref* b) { testUnlockStage(b); },
                      {0.75f * w, 0.75f * h - 300});
    coinLabel(Helper::addButton(m_frame, "res_add", [this](blib::Ref* b) { clickAddCoin(b); },
                                {0.5f * w, 0.75f * h - 100}),
              5, 0);
    blib::Button* minus = Helper::addButton(m_frame, "res_add", [this](blib::Ref* b) { clickMinusCoin(b); },
                                            {0.5f * w, 0.75f * h - 200});
    // The label is a child of the turned button, so it is turned back by the same 45 degrees to
    // keep its digits level.
    minus->setRotation(45);
    coinLabel(minus, 4, -45);
    Pages::getInstance()->reg(PAGE_DEBUG, this);
    return true;
}

void PageDebug::onEnter() {
    using namespace blib;
    LayerColor::onEnter();
    const Size win = getContentSize();
    // The callback below captures its own counted reference, so the block layer is still valid
    // when the slide ends.
    blib::RefPtr<Node> block(blockWhileMoving());
    setOpacity(0);
    runAction(FadeTo::create(0.2f, kVeilOpacity));
    // A slide left over from before would fight the new one for the position, so it is stopped and
    // the panel put back at its start.
    m_panel->stopAllActions();
    m_panel->setPosition(restingPosition());
    // The target is the bottom edge, hence the half panel height taken off: in a window 960 high
    // it is 480 - 290 = 190, and the panel spans 190 to 770 around the centre.
    m_panel->runAction(Sequence::create({
        Helper::createActionIn(MoveTo::create(0.2f, {win.width / 2, win.height / 2 - kPanelHeight / 2})),
        CallFunc::create([block] {
            if (block) block->removeFromParent();
        }),
    }));
}

void PageDebug::close(blib::Ref*) {
    using namespace blib;
    blib::RefPtr<Node> block(blockWhileMoving());
    runAction(FadeOut::create(0.2f));
    m_panel->stopAllActions();
    // The page is closed as the last step of the slide; closing it at once would cut the movement
    // off. The callback uses only the captured block layer and the page tag, not the page's
    // members.
    m_panel->runAction(Sequence::create({
        Helper::createActionOut(MoveTo::create(0.2f, restingPosition())),
        CallFunc::create([block] {
            if (block) block->removeFromParent();
            Pages::getInstance()->close(PAGE_DEBUG);
        }),
    }));
}

void PageDebug::clickAddCoin(blib::Ref*) {
    UserData* data = UserData::getInstance();
    data->setCoin(data->getCoin() + kCoinStep);
    Helper::fireEvent(EVT_COINS_CHANGED);
}

void PageDebug::clickMinusCoin(blib::Ref*) {
    UserData* data = UserData::getInstance();
    const unsigned coin = data->getCoin();
    // The count is unsigned, so a plain subtraction would wrap round to a huge number: 25000
    // becomes 15000, but 4000 becomes 0.
    data->setCoin(coin > kCoinStep ? coin - kCoinStep : 0);
    Helper::fireEvent(EVT_COINS_CHANGED);
}

void PageDebug::clickResetAll(blib::Ref*) { resetAllStage(false); }

void PageDebug::clickUnlockAll(blib::Ref*) { resetAllStage(true); }

// Unlocking moves the current stage to the last point and leaves the stars as they are; resetting
// moves it to 0 and clears the stars too. With 40 points the last index is 39, and an empty list
// gives 0 because size() - 1 would wrap.
void PageDebug::resetAllStage(bool unlock) {
    UserData* data = UserData::getInstance();
    if (unlock) {
        data->setCurStageIdx(s_pointProtos.empty() ? 0 : static_cast<unsigned>(s_pointProtos.size() - 1));
    } else {
        data->setCurStageIdx(0);
        data->clearStageStars();
    }
    rebuildHomeMap();
}

void PageDebug::testUnlockStage(blib::Ref*) {
    UserData* data = UserData::getInstance();
    // The map must hold the frontier: a shorter map stops at its last point.
    unsigned idx = kFirstGateStage;
    // With 12 points the index 19 is lowered to 11; with no points loaded it stays 19.
    if (!s_pointProtos.empty() && idx >= s_pointProtos.size()) idx = static_cast<unsigned>(s_pointProtos.size() - 1);
    data->setCurStageIdx(idx);
    // The stars are written for stage 19 itself, even when the current stage was lowered to fit
    // the map.
    data->setStageStars(kFirstGateStage, 0);
    rebuildHomeMap();
}

void PageDebug::rebuildHomeMap() {
    // The cast gives null when no home page is registered; the player data has been changed by
    // then, and only the redrawing is left out.
    if (auto* home = dynamic_cast<Home*>(Pages::getInstance()->getRegistered(PAGE_HOME))) home->addWayPoints();
}
