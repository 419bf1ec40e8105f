// The level's score with its bar and star marks, the points shown where they were won, and the combo.
#include <algorithm>
#include <string>

#include "engine/core/ActionEase.h"
#include "engine/core/Actions.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/LoadingBar.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Vec2;

namespace {
// Fade in while easing up to full size, settle back, fade out: the combo count and its banner.
blib::Action* comboPop() {
    // The scale comes to rest at 0.8, the value combo() sets on the combo node before each replay,
    // so the count grows from 0.8 to 1.0 again.
    return blib::Sequence::create({blib::Spawn::create({blib::FadeIn::create(0.2f),
                                                        blib::EaseInOut::create(blib::ScaleTo::create(0.2f, 1.0f), 1.0f)}),
                                   blib::ScaleTo::create(0.1f, 0.8f), blib::FadeOut::create(0.5f)});
}
}  // namespace

// Adds points and redraws whatever depends on the total. Zero points change nothing, and a `pos`
// of (0, 0) means that no number floats up.
void Battle::addScore(uint32_t points, Vec2 pos) {
    if (points == 0) return;
    const uint32_t old = score;
    score = old + points;
    Helper::rollLbl(m_scoreLabel, score, false);
    const auto& t = stage->proto.starScores;
    if (t.size() >= 3 && t[2] > 0) {
        // The third star's threshold fills the bar: 1500 points of 3000 give 50 percent, and
        // higher scores stay at 100. The cast comes before the multiplication, so a large score
        // cannot wrap in 32 bits.
        const float percent = std::min(100.0f, static_cast<float>(score) * 100.0f / static_cast<float>(t[2]));
        m_barFill->setPercent(percent);
        // The glow rides on the end of the fill; its clipping node sits at the bar's centre.
        if (m_barGlow) m_barGlow->setPositionX(m_barWidth * percent / 100.0f - 10 - m_barWidth / 2);
        for (size_t i = 0; i < 3; ++i) {
            // A mark lights only on the award that carries the score across its threshold. With
            // thresholds 1000, 2000 and 3000, going from 900 to 2100 lights the first two and
            // raises starCount by 2; the next award skips both.
            if (!(old < t[i] && t[i] <= score)) continue;
            blib::Sprite* mark = m_starMarks[i];
            mark->setSpriteFrame(std::string("top_deck.a"));
            if (blib::SkeletonAnimation* deck = Helper::addSpine("e_top_deck.json", Helper::getFightAtlas(), mark)) {
                const blib::Size size = mark->getContentSize();
                deck->setPosition(Vec2(size.width / 2, size.height / 2));
                deck->setVisible(true);
                deck->setAnimation(0, "run", false);
            }
            ++starCount;
        }
    }
    if (pos == Vec2(0, 0)) return;
    LabelNum* label = Helper::addLabelNum(this, std::to_string(points), pos + Vec2(50, 120), 1);
    label->setSpacing(-2);
    label->setLocalZOrder(100);
    blib::RefPtr<LabelNum> keep(label);
    Helper::nodeAct1(label, [keep] { keep->removeFromParent(); }, 0.2f);
}

void Battle::combo(Vec2) {
    // Tag 1 is the count label that addComboDisplay puts under the combo node.
    if (auto* count = m_comboNode->getChildByTag<LabelNum*>(1)) count->setString(std::to_string(comboCount));
    // A pop still running would go on changing scale and opacity against the new one, so it is
    // stopped before both are reset.
    m_comboNode->stopAllActions();
    m_comboNode->setScale(0.8f);
    m_comboNode->setOpacity(0);
    m_comboNode->runAction(comboPop());

    // Only the exact counts 3, 6 and 10 change the banner; a combo of 4 shows just the number.
    const char* banner = comboCount == 3 ? "combo_1" : comboCount == 6 ? "combo_2" : comboCount == 10 ? "combo_3" : nullptr;
    if (banner && m_comboBanner) {
        m_comboBanner->setSpriteFrame(std::string(banner));
        m_comboBanner->stopAllActions();
        m_comboBanner->runAction(comboPop());
    }
    showBlock(static_cast<unsigned char>(std::min<uint8_t>(comboCount, 10)), false);
}

void Battle::comboBreak() {
    // With boardItem set, a broken combo calls showBlock with 1 and skips the hiding below.
    if (boardItem) {
        showBlock(1, true);
        return;
    }
    if (m_apron->isVisible()) m_apron->setVisible(false);
    m_apron->setTag(0);
    if (m_world)
        if (blib::PhysicsBody* body = m_world->getBodyOf(m_apron)) body->setEnabled(false);
}

void Battle::flyScoreBall(BLIB* b) {
    auto found = b->bgParts.find("scoreBall");
    if (found == b->bgParts.end()) return;
    blib::Sprite* ball = found->second;
    b->bgParts.erase(found);
    // The ball moves to the layer: the bubble it came from is gone before a long flight ends.
    blib::RefPtr<blib::Sprite> keep(ball);
    // The position has to be converted while the ball still has its parent, whose coordinates it
    // is in.
    const Vec2 from = fromWorld(ball->getParent()->convertToWorldSpace(ball->getPosition()));
    ball->removeFromParentAndCleanup(false);
    ball->setPosition(from);
    addChild(ball, 101);
    ball->setVisible(true);
    // The callback owns a reference to the ball, so the ball is still there to be removed when the
    // flight ends.
    Helper::flyToDest(ball, m_scoreBar->getPosition() - Vec2(100, 0), [this, keep] {
        if (auto* star = m_scoreBar->getChildByName<blib::SkeletonAnimation*>("star")) {
            star->setVisible(true);
            star->setAnimation(0, "run", false);
        }
        keep->removeFromParent();
    });
}
