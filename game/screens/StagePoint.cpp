/*
 * Builds one point of the map from its record and keeps its look in step with the player data.
 * Stage id 0 takes the gate path and leaves early from whatever concerns stars, greying or
 * numbers. For a stage, loadUserData reads the stored count and passes it to setStarNum, which
 * rebuilds the star sprites and their bursts as two parallel vectors. runStarsAction animates what
 * those vectors hold, so the star count has to be set before it is called.
 */
#include "game/screens/StagePoint.h"

#include <functional>

#include "engine/core/Actions.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/render/GreyOut.h"
#include "engine/render/Sprite.h"
#include "game/board/StageProto.h"
#include "game/progress/UserData.h"
#include "game/services/Sound.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

StagePoint* StagePoint::create(const STAGE_POINT_PROTO& proto) {
    auto* p = new StagePoint();
    // A new object starts with one reference: release drops it on failure, autorelease gives it to
    // the pool on success.
    if (!p->init(proto)) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

const char* StagePoint::modeIconFrame(uint32_t mode) {
    switch (mode) {
    case MODE_TIMING: return "bt_sp_2";
    case MODE_DOWNING: return "bt_sp_4";
    case MODE_SAVING: return "bt_sp_3";
    default: return "bt_sp_1";
    }
}

bool StagePoint::init(const STAGE_POINT_PROTO& p) {
    if (!blib::Button::init()) return false;
    loadTextureNormal("bt_sp_bg_1");
    proto = p;
    blib::Sprite* image = getRendererNormal();
    if (!image) return false;
    const blib::Size size = getContentSize();
    if (!isGate()) {
        // An id past the end of the stage table falls back to mode 1 instead of reading outside
        // it.
        const uint32_t mode = p.stageId < s_stageProtos.size() ? uint32_t(s_stageProtos[p.stageId].mode) : 1u;
        m_icon = Helper::addSprite(image, modeIconFrame(mode), {size.width / 2, size.height / 2 + 13});
        m_number = LabelNum::create(std::to_string(p.stageId), 1, false);
        m_number->setIgnoreAnchorPointForPosition(false);
        m_number->setAnchorPoint(Helper::kMiddle);
        m_number->setPosition(size.width / 2, 20);
        m_number->setSpacing(-2);
        m_number->markLayoutDirty();
        image->addChild(m_number, 2);
    } else {
        m_icon = Helper::addSprite(image, "s_blank", {size.width / 2, size.height / 2});
        // Only the picture goes transparent: the gate animation on the button must still show.
        image->setOpacity(0);
        setContentSize({150, 120});
        image->setContentSize({150, 120});
        refresh();
        if (blib::SkeletonAnimation* gate = Helper::addSpine("e_gate.json", "e_gate.atlas", this)) {
            gate->setName("sp");
            // 75 is half of the 150 set as the width above, so the animation stands at the middle
            // of the bottom edge.
            gate->setPosition(75, 0);
            gate->setAnimation(0, "run", true);
        }
    }
    // Has to exist before loadUserData runs below, because setStarNum empties and refills this
    // holder.
    m_starHolder = Helper::addNode(image, {0, 0});
    setSwallowTouches(false);
    loadUserData();
    return true;
}

blib::SkeletonAnimation* StagePoint::getGateAnimation() const {
    return getChildByName<blib::SkeletonAnimation*>("sp");
}

void StagePoint::setEnable(bool on) {
    setTouchEnabled(on);
    if (isGate()) return;
    loadTextureNormal(on ? "bt_sp_bg_1" : "bt_sp_bg_2");
    if (m_icon) {
        if (on) blib::GreyOut::remove(m_icon);
        else blib::GreyOut::apply(m_icon);
    }
    m_greyed = !on;
    if (m_number) m_number->setVisible(on);
}

void StagePoint::loadUserData() {
    if (isGate()) return;
    // starNum begins at 0, so a stage with no stored stars returns early from setStarNum and
    // builds nothing.
    if (UserData* data = UserData::getInstance()) setStarNum(uint8_t(data->getStageStars(proto.stageId)));
}

void StagePoint::setStarNum(uint8_t n) {
    if (isGate() || n == starNum) return;
    starNum = n;
    if (UserData* data = UserData::getInstance()) data->setStageStars(proto.stageId, n);
    // The holder owns the sprites and the vectors only borrow them, so they are emptied together
    // and no pointer to a removed star stays behind.
    m_starHolder->removeAllChildren();
    m_stars.clear();
    m_bursts.clear();
    if (n == 0) return;
    struct Place {
        float dx, y, rotation;
    };
    static const std::vector<Place> kOne{{0, 0, 0}};
    static const std::vector<Place> kTwo{{-15, 0, 30}, {15, 0, -30}};
    static const std::vector<Place> kThree{{0, 0, 0}, {-30, 5, 30}, {30, 5, -30}};
    // Any count above 2 gets the three-star layout. On an image 100 wide, cx is 50 and two stars
    // stand at x 35 and 65.
    const std::vector<Place>& places = n == 1 ? kOne : n == 2 ? kTwo : kThree;
    const float cx = getRendererNormal()->getContentSize().width / 2;
    for (const Place& p : places) {
        const blib::Vec2 at(cx + p.dx, p.y);
        blib::Sprite* star = Helper::addSprite(m_starHolder, "i_star", at);
        star->setScale(0.25f);
        star->setRotation(p.rotation);
        m_stars.push_back(star);
        blib::SkeletonAnimation* burst = Helper::addSpine("e_star.json", Helper::getFightAtlas(), m_starHolder);
        if (burst) {
            burst->setPosition(at);
            burst->setVisible(false);
        }
        // Pushed even when null, so that m_bursts[i] belongs to m_stars[i]; landed tests for null
        // before it plays one.
        m_bursts.push_back(burst);
    }
}

void StagePoint::runStarsAction() {
    using namespace blib;
    for (Sprite* star : m_stars) {
        star->setVisible(false);
        star->setScale(0.5f);
    }
    if (starNum == 0 || m_stars.empty()) return;
    // Makes the closing step for star i: its sound, then its burst, which stays hidden until this
    // moment.
    auto landed = [this](size_t i, const char* sound) {
        return CallFunc::create([this, i, sound] {
            Sound::play(sound);
            if (i < m_bursts.size() && m_bursts[i]) {
                m_bursts[i]->setVisible(true);
                m_bursts[i]->setAnimation(0, "run", false);
            }
        });
    };
    // Each star's landing starts the next one; the actions are made when their turn comes.
    std::function<void()> third = [this, landed] {
        if (m_stars.size() < 3) return;
        m_stars[2]->runAction(Sequence::create(
            {DelayTime::create(0.2f), Show::create(), ScaleTo::create(0.2f, 0.25f), landed(2, "s_star_3.mp3")}));
    };
    // Defined after third because it takes a copy of it. With exactly two stars, third is still
    // called and returns at once.
    std::function<void()> second = [this, landed, third] {
        if (m_stars.size() < 2) return;
        m_stars[1]->runAction(Sequence::create(
            {Show::create(), ScaleTo::create(0.2f, 0.25f), landed(1, "s_star_2.mp3"), CallFunc::create(third)}));
    };
    // The star already stands at 0.5, so the first ScaleTo only holds it there for 0.2 seconds. It
    // lands about 0.9 seconds after the call, the second star at 1.1 and the third at 1.5.
    m_stars[0]->runAction(Sequence::create({DelayTime::create(0.5f), Show::create(), ScaleTo::create(0.2f, 0.5f),
                                            ScaleTo::create(0.2f, 0.25f), landed(0, "s_star_1.mp3"),
                                            CallFunc::create(second)}));
}
