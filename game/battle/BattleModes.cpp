// Stage modes: the level-end check, the clock of timed stages, the descent of descending stages, the
// board's movement, wheels and the end-of-level shake.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Sprite.h"
#include "game/progress/Accessibility.h"
#include "game/battle/Battle.h"
#include "game/battle/LevelGoal.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Vec2;

namespace {
constexpr int kWheelActionTag = 10;

}  // namespace

float Battle::boardBottom() const { return m_field->getPositionY() - m_field->getContentSize().height; }

int Battle::dangerLineState() const {
    return m_dangerLine ? static_cast<int>(reinterpret_cast<intptr_t>(m_dangerLine->getUserData())) : 0;
}

void Battle::setDangerLineState(int s) {
    if (m_dangerLine) m_dangerLine->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(s)));
}

void Battle::hideDangerLine() {
    if (!m_dangerLine) return;
    m_dangerLine->setVisible(false);
    setDangerLineState(0);
}

void Battle::checkGameOver() {
    if (!stage || state == PREPARING || state == FLYING) return;
    if (state == WON || state == LOST) {
        if (canShowResult()) {
            shakeEffect();
            showResult();
        }
        return;
    }

    GoalState s;
    s.mode = stage->proto.mode;
    s.limitedShots = stage->proto.shots != 0;
    s.leftToShoot = stage->getLeftWaitCnt();
    s.boardEmpty = stage->blibs.empty();
    s.topCount = stage->topCount;
    s.rescueLeft = stage->rescueLeft;
    s.timeLeft = timeLeft;
    s.sunk = s.mode == MODE_DOWNING && boardBottom() <= kDangerLine;
    const GoalVerdict verdict = judgeGoal(s);
    if (verdict.outcome == LevelOutcome::Playing) return;
    if (s.sunk) flashDangerLine();
    if (s.mode == MODE_TIMING) unschedule(kTimerKey);
    if (s.mode == MODE_DOWNING) unschedule(kDropKey);
    // Only a descending stage's own end, or shots running out, says whether the line was reached.
    if (s.mode == MODE_DOWNING || !verdict.byGoal) m_lostAtLine = verdict.lostAtLine;
    endLevel(verdict.outcome == LevelOutcome::Won);
}

void Battle::endLevel(bool won) {
    comboCount = 0;
    state = won ? WON : LOST;
    setGrayItemBtn(6);
    if (won && m_top->getPositionY() < H) {
        // The top edge opens to the layer's top; the bar stays where it was drawn.
        const float old = m_top->getPositionY();
        m_top->setPositionY(H);
        if (blib::Node* bar = m_top->getChildByTag(1)) bar->setPosition(Vec2(0, old - H));
    }
    m_swapArrow->stopAllActions();
    m_swapArrow->setOpacity(0);
    cancelTouch();
    // Otherwise the landing of the last falling bubble brings the result.
    if (canShowResult()) showResult();
}

// The last flash of the line; a fresh, hidden line takes its place when it is over.
void Battle::flashDangerLine() {
    blib::SkeletonAnimation* line = m_dangerLine;
    if (!line) return;
    line->setVisible(true);
    if (Accessibility::reducedMotion()) return;  // shown steady instead of flashing
    line->setAnimation(0, "idle3", false);
    line->setCompleteListener([this, line](blib::TrackEntry*) {
        line->setVisible(false);
        line->setCompleteListener(nullptr);
        // Taken off by an action rather than from inside its own update.
        Helper::removeNextFrame(line);
        if (m_dangerLine == line) addDangerLine();
    });
}

void Battle::addDangerLine() {
    m_dangerLine = Helper::addSpine("e_line.json", Helper::getFightAtlas(), this);
    if (!m_dangerLine) return;
    m_dangerLine->setPosition(Vec2(W / 2, kDangerLine));
    m_dangerLine->setAnimation(0, "idle", true);
    m_dangerLine->setVisible(false);
    setDangerLineState(0);
}

void Battle::timer(float dt) {
    if (state == WON || state == LOST) return;
    const ClockTick tick = tickClock(timeLeft, dt);
    timeLeft = tick.timeLeft;
    if (tick.tip) showTimeTip(tick.shown);
    if (tick.countdown) m_outside->playSound("s_countdown.mp3");
    if (m_timeLabel) m_timeLabel->setString(std::to_string(tick.shown));
    checkGameOver();
}

void Battle::showTimeTip(unsigned seconds) {
    blib::Director* director = blib::Director::getInstance();
    blib::Scene* scene = director->getRunningScene();
    if (!scene) return;
    char frame[32];
    std::snprintf(frame, sizeof frame, "tips_%u", seconds);
    const blib::Size win = director->getWinSize();
    blib::Sprite* tip = Helper::addSprite(scene, frame, Vec2(win.width * 0.7f, win.height * 0.3f));
    tip->setScale(0);
    tip->setOpacity(0);
    tip->runAction(blib::Sequence::create(
        {blib::Spawn::create({blib::FadeIn::create(0.2f), blib::ScaleTo::create(0.2f, 1.5f)}),
         blib::ScaleTo::create(0.1f, 1.0f), blib::DelayTime::create(0.5f), blib::FadeOut::create(0.2f),
         blib::RemoveSelf::create()}));
}

void Battle::drop(float) {
    if (state == WON || state == LOST) return;
    const float y = m_field->getPositionY();
    const float bottom = boardBottom();
    const int s = dangerLineState();
    const DescentTick tick = tickDescent(bottom, kDangerLine, kWarningLine, kSlowLine);
    if (tick.lineState == 3) {
        if (s != 3 && m_dangerLine) {
            blib::SkeletonAnimation* line = m_dangerLine;
            line->setVisible(true);
            line->setAnimation(0, "idle3", false);
            setDangerLineState(3);
            line->setCompleteListener([line](blib::TrackEntry*) {
                line->setVisible(false);
                line->setCompleteListener(nullptr);
            });
        }
        return;
    }

    if (tick.lineState == 2) {
        if (s != 2 && m_dangerLine) {
            m_outside->playSound("s_warning.mp3");
            m_dangerLine->setVisible(true);
            setDangerLineState(2);
            m_dangerLine->setAnimation(0, "idle2", true);
        }
    } else if (tick.lineState == 1) {
        if (s != 1 && m_dangerLine) {
            m_dangerLine->setVisible(true);
            setDangerLineState(1);
            m_dangerLine->setAnimation(0, "idle", true);
        }
    } else if (s != 0) {
        hideDangerLine();
    }

    const float to = y - tick.sink;
    containerMoveAction(0, Vec2(0, to));
    followTopNextFrame(to);
    m_field->setPositionY(to);
    resizeStage(nullptr);
    if (touchState == 0) drawDashed(S, m_aimPoint);
}

void Battle::containerMoveAction(float duration, Vec2 pos) {
    blib::Node* const nodes[] = {m_grid, m_effects[0], m_effects[1]};
    for (blib::Node* node : nodes) node->runAction(blib::MoveTo::create(duration, pos));
}

// The top edge follows the board's top one frame later, unless the level has ended meanwhile.
void Battle::followTopNextFrame(float fieldY) {
    Helper::callNextFrameUnder(this, [this, fieldY] {
        if (state != WON && state != LOST) m_top->setPositionY(fieldY + 1);
    });
}

void Battle::rolling(uint32_t id) {
    BLIB* wheel = stage ? stage->getBlib(static_cast<uint16_t>(id)) : nullptr;
    if (!wheel || wheel->row < m_firstBodyRow) return;
    const std::vector<RC> ring = wheelRing(*wheel);
    if (ring.empty()) return;
    const bool clockwise = wheel->value == VALUE_WHEEL_CLOCKWISE;
    const std::vector<WheelMove> moves = turnRing(wheel, ring, clockwise);

    wheel->stopActionByTag(kWheelActionTag);
    blib::RefPtr<BLIB> keepWheel(wheel);
    blib::Action* turn = blib::Sequence::create(
        {blib::RotateBy::create(0.3f, clockwise ? 60.0f : -60.0f), blib::CallFunc::create([this, keepWheel, moves] {
             float r = keepWheel->getRotation();
             if (std::fabs(r) > 360) keepWheel->setRotation(r > 0 ? r - 360 : r + 360);
             handBackFromWheel(keepWheel.get(), moves);
         })});
    turn->setTag(kWheelActionTag);
    wheel->runAction(turn);
    m_outside->playSound("s_rolling.mp3");
}

// The cells around a wheel that turn with it, in ring order.
std::vector<RC> Battle::wheelRing(const BLIB& wheel) const {
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    std::vector<RC> ring;
    findCircleRc(RC{wheel.row, wheel.col}, 0, rowCount(), type, 1, ring);
    // A neighbouring wheel stands still: carried along it would become this wheel's child, and turning it
    // in its own turn would make this wheel its child in return, a loop in the scene graph.
    std::erase_if(ring, [this](const RC& at) {
        if (at.row >= rowCount() || at.col >= stage->grid[at.row].size()) return false;
        const BLIB* b = stage->grid[at.row][at.col];
        return b && isWheelValue(b->value);
    });
    return ring;
}

// The ring's bubbles move to their next cell in the model at once and ride on the wheel while it turns.
// A wheel at the board's edge or next to another has fewer than six cells: its bubbles turn among those.
std::vector<Battle::WheelMove> Battle::turnRing(BLIB* wheel, const std::vector<RC>& ring, bool clockwise) {
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    const size_t n = ring.size();
    std::vector<WheelMove> moves;
    for (size_t k = 0; k < n; ++k) {
        const RC at = ring[k];
        if (at.row >= rowCount() || at.col >= stage->grid[at.row].size()) continue;
        BLIB* b = stage->grid[at.row][at.col];
        if (!b) continue;
        const RC to = ring[clockwise ? (k + 1) % n : (k + n - 1) % n];
        stage->grid[at.row][at.col] = nullptr;
        b->row = to.row;
        b->col = static_cast<uint8_t>(to.col);
        const Vec2 screen = getGPosByRC(at.row, at.col, m_grid, type);
        blib::RefPtr<BLIB> keep(b);
        b->removeFromParentAndCleanup(false);
        wheel->addChild(b);
        b->setPosition(wheel->convertToNodeSpace(screen));
        b->setRotation(-wheel->getRotation());
        b->remPhysicsBody();
        // Only the rows from the first body row on carry bodies; a bubble turned above them leaves its body out.
        if (b->row >= m_firstBodyRow && b->body) {
            b->body->setDynamic(false);
            b->addPhysicsBody();
        }
        moves.push_back({keep, to});
    }
    for (const WheelMove& m : moves) {
        m.bubble->stopAllActions();
        m.bubble->runAction(blib::RotateBy::create(0.15f, clockwise ? -60.0f : 60.0f));
        stage->addRow(m.to.row);
        stage->grid[m.to.row][m.to.col] = m.bubble.get();
    }
    return moves;
}

// The turn is over: the bubbles still on the wheel go back to the board node in their new cells.
void Battle::handBackFromWheel(BLIB* wheel, const std::vector<WheelMove>& moves) {
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    for (const WheelMove& m : moves) {
        BLIB* b = m.bubble.get();
        // A bubble cleared or dropped while it turned is no longer the wheel's to hand back.
        if (b->getParent() != wheel || b->row != m.to.row || b->col != m.to.col) continue;
        if (m.to.row >= stage->grid.size() || stage->grid[m.to.row][m.to.col] != b) continue;
        b->removeFromParentAndCleanup(false);
        b->setRotation(0);
        addBlib(b, getLPosByRC(m.to.row, m.to.col, m_grid, type));
        b->remPhysicsBody();
        if (b->row >= m_firstBodyRow && b->body) {
            b->body->setDynamic(false);
            b->addPhysicsBody();
        }
    }
}

void Battle::shakeEffect() {
    if (m_shaken) return;
    m_shaken = true;
    if (Accessibility::reducedMotion()) return;
    // Two shakes run at once: (8, 4), (−16, −8), (8, 4) in steps of 0.02 s and (−8, 3), (16, −6), (−8, 3) in
    // steps of 0.01 s. Our moves place the node absolutely and would fight, so the path is their sum,
    // taken at every point where either one turns.
    const Vec2 home = getPosition();
    runAction(blib::Sequence::create({blib::MoveTo::create(0.01f, home + Vec2(-4, 5)),
                                      blib::MoveTo::create(0.01f, home + Vec2(16, 1)),
                                      blib::MoveTo::create(0.01f, home),
                                      blib::MoveTo::create(0.01f, home + Vec2(-8, -4)),
                                      blib::MoveTo::create(0.02f, home)}));
}
