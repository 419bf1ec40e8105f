// Aiming: the finger turns the launcher, the path with its wall bounces is traced cell by cell, and the
// dots flow along it.
#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/platform/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/battle/Battle.h"
#include "game/battle/TrackBall.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"

using blib::Vec2;

namespace {
// Units a dot moves per dash tick. At one tick each 0.016 s that is about 125 units per second, so
// a dot covers the 30-unit spacing in 15 ticks.
constexpr float kDotSpeed = 2;
constexpr float kDashInterval = 0.016f;
constexpr float kClawTime = 0.2f;

// Colour values count from 1 and the table from 0, so value 3 takes entry 2. An empty launcher or
// a bubble without a colour falls back to the first frame.
const char* dotFrame(const BLIB* b) {
    return b && isColourValue(b->value) ? s_dotFrames[b->value - 1] : s_dotFrames[0];
}
}  // namespace

uint16_t Battle::rowCount() const { return stage ? static_cast<uint16_t>(stage->grid.size()) : 0; }

// Needs the stage and the field node. Row 0 is a full cell pitch tall and later rows are one row
// pitch each, so a point exactly kCellPitch below the top gives v = 1, row 1. Points above the
// board count as row 0.
void Battle::cellUnder(Vec2 p, uint16_t& row, uint16_t& col) const {
    const float top = m_field->getPositionY();
    const float v = (top - p.y - kCellPitch) / kRowPitch + 1;
    int r = v > 0 ? static_cast<int>(v) : 0;
    r = std::min<int>(r, rowCount());
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    int c;
    // A long row has 11 cells and a short one 10, shifted right by a radius. With a pitch of 56, x
    // = 300 is column 5 in a long row (5.36) but column 4 in a short one (4.86).
    if (isLongLine(static_cast<uint32_t>(r), type))
        c = std::min(static_cast<int>(p.x / kCellPitch), 10);
    else
        c = std::min(static_cast<int>((p.x - kCellRadius) / kCellPitch), 9);
    row = static_cast<uint16_t>(r);
    col = static_cast<uint16_t>(std::max(c, 0));
}

Vec2 Battle::cellCentre(uint16_t row, uint16_t col) const {
    return fromWorld(getGPosByRC(row, col, m_field, static_cast<FirstRowType>(stage->proto.firstRowType)));
}

bool Battle::onTouchBegan(Vec2 location) {
    if (state >= WON || busy != 0) return false;
    m_aimPoint = location;
    if (!drawDashed(S, m_aimPoint)) return false;
    touchState = 0;
    shooterLoad(false);
    return true;
}

void Battle::onTouchMoved(Vec2 location) {
    // State 1 ignores moves until a new touch begins a valid aim; state 2 may still return to 0.
    // The launcher is animated only when the state changes, so its claws do not restart on each
    // move.
    if (touchState == 1 || busy != 0) return;
    m_aimPoint = location;
    const int32_t before = touchState;
    if (!drawDashed(S, m_aimPoint)) {
        touchState = 2;
        m_launcher.setSwapping(false);
        if (before == 0) shooterLoad(true);
    } else {
        touchState = 0;
        if (before == 2) shooterLoad(false);
    }
}

// The lift-off point is unused: the aim stays as the last accepted touch left it.
void Battle::onTouchEnded(Vec2) {
    if (touchState == 0 && busy == 0) {
        shooterLoad(true);
        touchState = 1;
        m_stopwatch.resetLap(0);
        shoot();
        m_stopwatch.record(0, "shoot");
        return;
    }
    // Nothing fires: a board scroll began under the finger, or the aim was invalid.
    if (touchState == 0) cancelTouch();
    touchState = 1;
}

void Battle::shooterLoad(bool loaded) {
    m_shooterSprite->setScaleY(loaded ? 1.0f : 0.8f);
    for (int i = 0; i < 2; ++i) {
        // RotateTo starts from the present angle, so stopping the old turn lets a quick reversal
        // continue smoothly without two actions pulling at one claw.
        m_claws[i]->stopAllActions();
        const float to = loaded ? 0.0f : (i == 0 ? -45.0f : 45.0f);
        m_claws[i]->runAction(blib::RotateTo::create(kClawTime, to));
    }
}

void Battle::cancelTouch() {
    dropDots(false);
    touchState = 1;
    shooterLoad(true);
}

// Takes every dot off the screen, into the pool or not.
void Battle::dropDots(bool toPool) {
    for (auto& dot : m_dots) {
        dot->removeFromParent();
        if (toPool) m_dotPool.push_back(dot);
    }
    m_dots.clear();
}

class Battle::Board final : public AimBoard {
public:
    // A trace asks for hundreds of distances while no node moves: the two world transforms are worked
    // out once (applying them is the same sums as convertToWorldSpace).
    explicit Board(const Battle& battle)
        : m_battle(battle),
          m_fieldToWorld(battle.m_field->getNodeToWorldTransform()),
          m_layerToWorld(battle.getNodeToWorldTransform()) {}
    uint16_t rows() const override { return m_battle.rowCount(); }
    RC cellUnder(Vec2 p) const override {
        RC cell;
        m_battle.cellUnder(p, cell.row, cell.col);
        return cell;
    }
    // The centre is in field space and the point in layer space; both go to world space before
    // they are compared.
    float centreDistance(RC cell, Vec2 p) const override {
        const auto type = static_cast<FirstRowType>(m_battle.stage->proto.firstRowType);
        return m_fieldToWorld.apply(getLPosByRC(cell.row, cell.col, m_battle.m_field, type))
            .distance(m_layerToWorld.apply(p));
    }
    // The row is not checked here, and cellUnder may return rows() itself, so the caller must rule
    // that row out first.
    bool occupied(RC cell) const override { return m_battle.stage->grid[cell.row][cell.col] != nullptr; }
    // Only for an occupied cell: the bubble is dereferenced without a test.
    uint16_t idAt(RC cell) const override {
        return static_cast<uint16_t>(m_battle.stage->grid[cell.row][cell.col]->id);
    }

private:
    const Battle& m_battle;
    const blib::AffineTransform m_fieldToWorld;
    const blib::AffineTransform m_layerToWorld;
};

AimPath Battle::tracePath(Vec2 from, Vec2 to) const {
    AimLimits limits;
    limits.width = W;
    limits.wallMargin = kWallMargin;
    limits.lowestWallHit = kLowestWallHit;
    limits.ceiling = ceiling();
    limits.bottom = m_field->getPositionY() - m_field->getContentSize().height - 10;
    return traceAim(from, to, limits, Board(*this));
}

bool Battle::drawDashed(Vec2 from, Vec2 to) {
    AimPath path = tracePath(from, to);
    if (!path.valid) {
        dropDots(false);
        return false;
    }
    const float angle = getDegree(to, from);
    if (BLIB* loaded = m_launcher.loaded()) loaded->setRotation(angle);
    m_shooter->setRotation(angle);
    // The target is read from m_aim because path has been moved from. An invalid path returns
    // before this, leaving aim, target and launcher angle untouched.
    m_aim = std::move(path);
    m_target = m_aim.target;

    layoutDots();
    if (!isScheduled("dash")) schedule([this](float dt) { updateDash(dt); }, kDashInterval, "dash");
    return true;
}

TrackBall* Battle::takeDot() {
    const char* frame = dotFrame(m_launcher.loaded());
    TrackBall* dot;
    if (!m_dotPool.empty()) {
        dot = m_dotPool.front().get();
        // The pool may hold the last reference, so the dot is retained across the erase;
        // autorelease then balances that, and addChild keeps the dot alive.
        dot->retain();
        m_dotPool.erase(m_dotPool.begin());
        dot->autorelease();
        if (blib::SpriteFrame* f = blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame))
            dot->setSpriteFrame(f);
    } else {
        dot = TrackBall::create(frame, blib::Random::lookIntRange(0, 1) == 0 ? TRACKBALL_SMALL : TRACKBALL_BIG);
    }
    addChild(dot, 1);
    return dot;
}

// Re-places the dots on the new line (mirrored at the walls), pools what lies beyond the end, and adds
// dots up to the line's end.
void Battle::layoutDots() {
    Vec2 q = S;
    Vec2 v = m_aim.dir * kDotSpeed;
    Vec2 s = m_aim.dir * kDotSpacing;
    const float m = W - kWallMargin;
    int reflections = 0;
    // Folds an overshoot back inside and turns the walk around for the dots that follow. With
    // walls at 28 and 588, x = 20 becomes 36 and x = 600 becomes 576.
    auto mirror = [&](Vec2& at) {
        at.x = at.x < kWallMargin ? 2 * kWallMargin - at.x : 2 * m - at.x;
        s.x = -s.x;
        v.x = -v.x;
    };
    std::vector<blib::RefPtr<TrackBall>> kept;
    for (size_t i = 0; i < m_dots.size(); ++i) {
        TrackBall* dot = m_dots[i].get();
        // The first dot keeps its distance from S, so the flow does not jump when the aim turns;
        // the others follow at the fixed spacing.
        q = i == 0 ? S + m_aim.dir * dot->getPosition().distance(S) : q + s;
        bool keep = true;
        if (q.y > m_aim.end.y) {
            keep = false;
            // Steps back to the last place on the line, from where the filling loop below
            // continues.
            q -= s;
        } else if (q.x < kWallMargin || q.x > m) {
            // A long aim mirrors without limit; a short one drops dots that would need a third
            // reflection.
            if (longAim || reflections < 2) {
                if (!longAim) ++reflections;
                mirror(q);
            } else {
                keep = false;
            }
        }
        if (!keep) {
            dot->removeFromParent();
            m_dotPool.push_back(m_dots[i]);
            continue;
        }
        dot->velocity = v;
        dot->setPosition(q);
        kept.push_back(m_dots[i]);
    }
    m_dots = std::move(kept);

    m_dashEndY = m_aim.end.y;
    if (!longAim && !m_aim.bounces.empty()) {
        const Vec2 b = m_aim.bounces.front();
        // For a first bounce at (588, 364) the direction from S is 45 degrees, so the dots end at
        // 364 + 30 × 0.707, about 385.
        m_dashEndY = b.y + kDotSpacing * (b - S).normalized().y;
    }
    // Ends only if s.y is positive, which mirror preserves by flipping x alone. With no dots kept,
    // q is still S and the first new dot lies one spacing away.
    while (q.y < m_dashEndY) {
        q += s;
        if (q.y > m_dashEndY) break;
        TrackBall* dot = takeDot();
        if (q.x < kWallMargin || q.x > m) mirror(q);
        dot->velocity = v;
        dot->setPosition(q);
        m_dots.emplace_back(dot);
    }
}

void Battle::updateDash(float) {
    if (m_dots.empty()) return;
    const Vec2 front = m_dots.front()->getPosition();
    // The test is per axis: at 45 degrees the front dot travels about 42 units before a new one
    // appears, 30 units behind it.
    if (std::fabs(front.x - S.x) > kDotSpacing || std::fabs(front.y - S.y) > kDotSpacing) {
        TrackBall* dot = takeDot();
        dot->velocity = m_aim.dir * kDotSpeed;
        dot->setPosition(front - m_aim.dir * kDotSpacing);
        m_dots.insert(m_dots.begin(), blib::RefPtr<TrackBall>(dot));
    }
    std::vector<blib::RefPtr<TrackBall>> kept;
    kept.reserve(m_dots.size());
    for (auto& dot : m_dots) {
        Vec2 p = dot->getPosition();
        // The flip comes before the step, so a dot that has just crossed the wall returns to its
        // previous, inside position and does not flip again on the next tick.
        if (p.x <= kWallMargin || p.x >= W - kWallMargin) dot->velocity.x = -dot->velocity.x;
        p += dot->velocity;
        if (p.y >= m_dashEndY) {
            Helper::callbackRemoveBLIB(dot.get());
            continue;
        }
        dot->setPosition(p);
        kept.push_back(dot);
    }
    m_dots = std::move(kept);
}
