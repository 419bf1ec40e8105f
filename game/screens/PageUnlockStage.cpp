/*
 * Runs the dialog that opens a gate on the map, for stars or for coins. updateWithIdx() has to
 * follow init(): it stores the gate's index, has isEnough() work out stars, requirement and price,
 * and picks the matching message and button picture. A click on the button then acts on those
 * stored values, moves the player's frontier by one, updates the map and closes the dialog.
 */
#include "game/screens/PageUnlockStage.h"

#include <cstdio>
#include <string>

#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/board/StagePointProto.h"
#include "game/progress/UserData.h"
#include "game/screens/Home.h"
#include "game/screens/StagePoint.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "game/ui/Contrast.h"

bool PageUnlockStage::init() {
    // The frames are loaded first because the sprites below are looked up by frame name.
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    if (!Dialog::init(2)) return false;
    Pages::getInstance()->reg(PAGE_UNLOCK_STAGE, this);
    const float hw = m_panelHalf.x, hh = m_panelHalf.y;
    Helper::addSprite(m_panel, "dialog_top", {0, hh});
    Helper::addSprite(m_panel, "tt_unlock", {0, hh});
    m_message = Helper::addSprite(m_panel, "to_unlock_4", {0, -40});
    Helper::addButton(m_panel, "bt_close", [this](blib::Ref* s) { onClickContinue(s); }, {hw - 40, hh - 15})
        ->setScale(0.8f);
    m_starHolder = Helper::addNode(m_panel, {0, 130});
    m_unlock = Helper::addButton(m_panel, "bt_1", [this](blib::Ref* s) { onClickUnlock(s); }, {0, -140});
    blib::Node* image = m_unlock->getRendererNormal() ? static_cast<blib::Node*>(m_unlock->getRendererNormal())
                                                      : static_cast<blib::Node*>(m_unlock);
    const blib::Size s = image->getContentSize();
    // The holder has the button picture's size and is centred on it, so its children count from
    // the lower left corner and half its size is the middle. It can be emptied on an update
    // without touching the button itself.
    m_content = Helper::addNode(image, {s.width / 2, s.height / 2});
    m_content->setContentSize(s);
    m_content->setIgnoreAnchorPointForPosition(false);
    m_content->setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Refreshes the stored stars, requirement and price as well as answering. Points before the gate
// with stage id 0 have no stage and add nothing: stages with 3, 2 and 1 stars give 6, which is
// short of a requirement of 8. An index past the table gets requirement and price 0 and so counts
// as enough.
bool PageUnlockStage::isEnough() {
    uint32_t stars = 0;
    UserData* data = UserData::getInstance();
    for (size_t i = 0; i < m_idx && i < s_pointProtos.size(); ++i)
        if (s_pointProtos[i].stageId != 0 && data) stars += data->getStageStars(s_pointProtos[i].stageId);
    m_stars = stars;
    const bool known = m_idx < s_pointProtos.size();
    m_needStars = known ? s_pointProtos[m_idx].needStars : 0;
    m_price = known ? s_pointProtos[m_idx].unlockCoin : 0;
    return m_stars >= m_needStars;
}

void PageUnlockStage::addStarLbl() {
    // Each update draws the count anew, so the old one has to go first.
    m_starHolder->removeAllChildren();
    Helper::addSprite(m_starHolder, Contrast::word("to_unlock_2"), {-110, 0});
    Helper::addSprite(m_starHolder, "i_star", {-20, -60});
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", m_stars, m_needStars);
    LabelNum* label = Helper::addLabelNum(m_starHolder, text, {50, -60}, 0);
    label->setSpacing(-5);
    label->setAnchorPoint({0, 0.5f});
}

void PageUnlockStage::updateWithIdx(unsigned idx) {
    m_idx = idx;
    m_enough = isEnough();
    UserData* data = UserData::getInstance();
    // An index at or past the frontier is a gate still shut, while a lower one has been passed.
    // With the frontier at 12, gate 12 shows its terms and gate 9 only the resume picture.
    if (!data || idx >= data->getCurStageIdx()) {
        showEnoughStar();
        return;
    }
    addStarLbl();
    m_content->removeAllChildren();
    const blib::Size s = m_content->getContentSize();
    Helper::addSprite(m_content, "tb_resume", {s.width / 2, s.height / 2});
    m_message->setSpriteFrame(Contrast::word("to_unlock_1"));
}

void PageUnlockStage::showEnoughStar() {
    m_content->removeAllChildren();
    addStarLbl();
    const blib::Size s = m_content->getContentSize();
    // Enough stars hide the price altogether; otherwise the coin sits at 30% and the price at 70%
    // of the button's width.
    if (m_enough) {
        m_message->setSpriteFrame(Contrast::word("to_unlock_3"));
        Helper::addSprite(m_content, "tb_unlock", {s.width / 2, s.height / 2})->setScale(0.8f);
        return;
    }
    m_message->setSpriteFrame(Contrast::word("to_unlock_4"));
    Helper::addSprite(m_content, "res_coin", {0.3f * s.width, s.height / 2})->setScale(0.8f);
    Helper::addLabelNum(m_content, std::to_string(m_price), {0.7f * s.width, s.height / 2}, 0);
}

void PageUnlockStage::onClickUnlock(blib::Ref*) {
    UserData* data = UserData::getInstance();
    if (!data) return;
    const unsigned frontier = data->getCurStageIdx();
    // For a gate already passed the button only closes the dialog; nothing is charged.
    if (m_idx < frontier) {
        close(nullptr);
        return;
    }
    // Only the gate at the frontier opens: paying for one further on would move the frontier a single step
    // and leave that gate shut.
    if (m_idx != frontier) return;
    // The last point of the map may be a gate with no stage behind it: there is nothing to sell, and the
    // frontier never passes the last point.
    if (frontier + 1 >= s_pointProtos.size()) {
        close(nullptr);
        return;
    }
    // Coins are taken only when the stars fall short. With a price of 300, a balance of 500
    // becomes 200, while 299 leaves the dialog open and everything unchanged.
    if (!m_enough) {
        if (data->getCoin() < m_price) return;
        data->setCoin(data->getCoin() - m_price);
        Helper::fireEvent(EVT_COINS_CHANGED);
    }
    // The check above guarantees that the new frontier is still an index inside the table. The
    // progress is stored before the map is redrawn.
    data->setCurStageIdx(frontier + 1);
    showOpenedOnMap(frontier + 1);
    close(nullptr);
}

void PageUnlockStage::onClickContinue(blib::Ref*) { close(nullptr); }

void PageUnlockStage::close(Done done) {
    // The page is dropped from Pages in the callback, and the caller's done runs after that. The
    // lambda holds only done and not the dialog, so it does not depend on the dialog outliving the
    // Pages call.
    Dialog::close([done = std::move(done)] {
        Pages::getInstance()->close(PAGE_UNLOCK_STAGE);
        if (done) done();
    });
}

void PageUnlockStage::onExit() {
    Helper::unregEventListener(this, EVT_PAGE_CLOSED);
    Dialog::onExit();
}

void PageUnlockStage::showOpenedOnMap(unsigned frontier) {
    // The argument is the point after the gate, m_idx the gate itself. The map's list may be
    // shorter than the table or hold empty entries, so both are checked.
    if (frontier < Home::m_stgPoints.size() && Home::m_stgPoints[frontier])
        Home::m_stgPoints[frontier]->setEnable(true);
    if (m_idx >= Home::m_stgPoints.size() || !Home::m_stgPoints[m_idx]) return;
    if (blib::SkeletonAnimation* gate = Home::m_stgPoints[m_idx]->getGateAnimation()) {
        // The opening animation plays once, and the queued one then loops.
        gate->setAnimation(0, "atk", false);
        gate->addAnimation(0, "atk2", true);
    }
}
