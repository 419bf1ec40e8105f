// Docking a shot on the board, and the board's movement after it.
#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/fx/Animate.h"
#include "engine/fx/Animation.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/LoadingBar.h"
#include "game/battle/Battle.h"
#include "game/battle/BoardScroll.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Vec2;

namespace {
struct Candidate {
    int dr, dc;
};
// The six neighbours in the order docking tries them, by the stagger of the touched bubble's row.
constexpr Candidate kLongRow[6] = {{0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {1, 0}, {1, -1}};
constexpr Candidate kShortRow[6] = {{0, -1}, {0, 1}, {-1, 0}, {-1, 1}, {1, 1}, {1, 0}};
}  // namespace

void Battle::playOnceAndRemove(blib::SkeletonAnimation* spine, const char* animation) {
    if (!spine) return;
    spine->setVisible(true);
    spine->setAnimation(0, animation, false);
    // Removed by an action rather than from inside its own update.
    spine->setCompleteListener([spine](blib::TrackEntry*) {
        spine->setVisible(false);
        Helper::removeNextFrame(spine);
    });
}

RC Battle::dockCell(blib::Node* touched, Vec2 p, RC from) const {
    if (!touched || !stage) return from;
    BLIB* bubble = dynamic_cast<BLIB*>(touched);
    const blib::PhysicsBody* body = bubble ? bubble->body.get() : (m_world ? m_world->getBodyOf(touched) : nullptr);
    if (!body) return from;
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    const uint16_t rows = rowCount();

    if (body->getTag() == TAG_EDGE) {
        const double v = (static_cast<double>(m_field->getPositionY()) - p.y - kCellPitch) * kInvRowPitch + 1.0;
        int row = v > 0 ? static_cast<int>(v) : 0;
        if (rows > 0) row = std::min<int>(row, rows - 1);
        const bool longRow = isLongLine(static_cast<uint32_t>(row), type);
        const int maxCol = longRow ? 10 : 9;
        const double q = longRow ? p.x * (1.0 / kCellPitch) : (p.x - kCellRadius) * (1.0 / kCellPitch);
        const int col = std::clamp(static_cast<int>(q), 0, maxCol);
        if (rows > 0 && stage->grid[row][col]) {
            bubble = stage->grid[row][col];
        } else {
            return {static_cast<uint16_t>(row), static_cast<uint16_t>(col)};
        }
    } else if (body->getTag() != BLIB::TAG_BOARD || !bubble) {
        return from;
    }

    const int r = bubble->row, c = bubble->col;
    const Candidate* order = isLongLine(static_cast<uint32_t>(r), type) ? kLongRow : kShortRow;
    float best = 999;
    for (int i = 0; i < 6; ++i) {
        const int row = r + order[i].dr, col = c + order[i].dc;
        if (row < 0) continue;
        const auto urow = static_cast<uint16_t>(row);
        if (!isValidDockPos(urow, static_cast<int16_t>(col), m_firstBodyRow,
                            static_cast<int8_t>(getMaxCol(urow, type)), rows + 1u))
            continue;
        if (row < rows && stage->grid[urow][static_cast<size_t>(col)]) continue;
        const float d = fromWorld(getGPosByRC(urow, static_cast<uint32_t>(col), m_grid, type)).distance(p);
        if (d < best) {
            best = d;
            from = {urow, static_cast<uint16_t>(col)};
        }
    }
    return from;
}

Battle::HeldBlibs Battle::hold(const std::vector<BLIB*>& list) { return HeldBlibs(list.begin(), list.end()); }

void Battle::addBlib(BLIB* bubble, Vec2 pos) {
    bubble->setPosition(pos);
    m_grid->addChild(bubble);
}

void Battle::clearBlibs(const std::vector<BLIB*>& list) {
    stage->clearByList(list);
    updateGoalLabel();
}

void Battle::adjustPosition(BLIB* bubble, RC cell) {
    if (bubble->value != VALUE_FIREBALL) {
        const Vec2 pos = getLPosByRC(cell.row, cell.col, m_grid, static_cast<FirstRowType>(stage->proto.firstRowType));
        bubble->remPhysicsBody();
        blib::RefPtr<BLIB> keep(bubble);
        bubble->removeFromParentAndCleanup(true);
        addBlib(bubble, pos);
        bubble->addPhysicsBody();
    }
    if (cell.row == 0 && cell.col < m_butterflies.size() && m_butterflies[cell.col])
        m_butterflies[cell.col]->setVisible(false);
    stage->addBlib(cell.row, cell.col, bubble);
    updateGoalLabel();
}

void Battle::dock(BLIB* bubble, RC cell) {
    m_target = cell;
    blib::RefPtr<BLIB> keep(bubble);
    blib::PhysicsBody* body = bubble->body.get();
    if (body) {
        bubble->followSaved = body->getNodeFollows() ? 1 : 0;
        body->setNodeFollows(false);
    }
    clearTailing();
    if (busy > 0) --busy;
    state = AIMING;
    m_launcher.fired(bubble);
    if (body) {
        body->setVelocity(Vec2());
        body->setTag(BLIB::TAG_BOARD);
        body->setGroup(-1);
        // A bubble on the board never moves by itself: as a static body it costs the world nothing.
        body->setDynamic(false);
    }
    adjustPosition(bubble, cell);

    if (bubble->value == VALUE_FIREBALL) {
        if (m_fireballFlame) m_fireballFlame->setVisible(false);
    } else {
        if (m_dockEffect) {
            m_dockEffect->setPosition(bubble->getPosition());
            m_dockEffect->setLocalZOrder(bubble->getLocalZOrder() + 1);
            m_dockEffect->setVisible(true);
            m_dockEffect->setAnimation(0, "run", false);
        }
        effAroundBall(bubble);
    }

    m_cleared = findClearBLIB(bubble, nullptr);
    // The blow-up frees some of them at once (hidden bubbles, wheels), and the loop below reads them all.
    const HeldBlibs held = hold(m_cleared);
    const size_t n = m_cleared.size();
    clearBlibs(m_cleared);
    stage->clearBuffByList(m_buffed);
    if (comboCount > 0)
        combo(bubble->getPosition() - Vec2(30, 50));
    else
        comboBreak();
    if (n > 0) {
        blibBlowUp(m_cleared, bubble);
        for (BLIB* b : m_cleared) {
            if (isColourValue(b->value) && !b->haveHideBuff()) flyScoreBall(b);
            if (b->value == VALUE_DYE) Helper::runDyeGlow(b->getCgSpr("dye3"));
        }
    }

    // The follow flag comes back on the next frame, once the board has placed the bubble.
    Helper::callNextFrameUnder(this, [keep] {
        if (keep->body) keep->body->setNodeFollows(keep->followSaved != 0);
    });

    for (uint32_t id : std::set<uint32_t>(stage->rollIds)) rolling(id);
    resizeStage([this] {
        if (state != WON && state != LOST) readyNxtRound();
    });
}

// The board after a change: drops what lost its hold, trims the empty bottom rows, scrolls a tall board
// so that its bottom stays in view, and gives physics bodies to the rows from the first body row on.
void Battle::resizeStage(std::function<void()> done) {
    dropUnsupported();
    stage->clearOverRows();
    const uint16_t n = rowCount();
    m_field->setContentSize(blib::Size(m_field->getContentSize().width, boardHeight(n)));
    const float y0 = m_field->getPositionY();
    const uint16_t before = m_firstBodyRow;
    const bool descending = stage->proto.mode == MODE_DOWNING && state != PREPARING && y0 > kDangerLine;
    const BoardScroll scroll = scrollBoard(n, y0, H, descending);
    m_firstBodyRow = scroll.firstBodyRow;
    if (!scroll.moves) {
        // A descending board ends its change at once; any other waits for a caller that asks.
        if (done || descending) settleBoard(before, std::move(done));
        return;
    }
    // A higher first body row can leave more bubbles without support.
    dropUnsupported();
    ++busy;
    containerMoveAction(scroll.duration, Vec2(0, scroll.y));
    followTopNextFrame(scroll.y);
    m_field->runAction(blib::Sequence::create(
        {blib::MoveTo::create(scroll.duration, Vec2(m_field->getPositionX(), scroll.y)),
         blib::CallFunc::create([this, before, done] {
             updateBodyWindow(before, m_firstBodyRow);
             checkGameOver();
             if (busy > 0) --busy;
             if (done) done();
         })}));
}

void Battle::settleBoard(uint16_t before, std::function<void()> done) {
    updateBodyWindow(before, m_firstBodyRow);
    checkGameOver();
    if (done) done();
}

void Battle::dropUnsupported() {
    if (state == PREPARING) return;
    std::vector<BLIB*> loose = findFallBLIB();
    if (loose.empty()) return;
    clearBlibs(loose);
    blibFall(loose, nullptr);
}

// Only the rows from the first body row on carry physics bodies; `before` and `after` are its old and new
// value.
void Battle::updateBodyWindow(uint16_t before, uint16_t after) {
    const BodyRows change = bodyRowsChanging(before, after);
    for (uint16_t r = change.from; r <= change.to && r < rowCount(); ++r)
        for (BLIB* b : stage->grid[r]) {
            if (!b) continue;
            if (!change.add) {
                b->remPhysicsBody();
            } else if (b->body) {
                b->body->setDynamic(false);
                b->addPhysicsBody();
            }
        }
}
