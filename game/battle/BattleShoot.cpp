// Shooting: the flight along the aimed path, the physics world's contact reports, and the launcher.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Actions.h"
#include "engine/fx/Animate.h"
#include "engine/fx/Animation.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsContact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Sprite.h"
#include "game/progress/Accessibility.h"
#include "game/battle/Battle.h"
#include "game/battle/LauncherQueue.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Vec2;

namespace {
constexpr float kLegTimePer840 = 0.4f;  // a wall leg of 840 units lasts 0.4 s
// Indexed by the sensor's tag offset from TAG_SENSOR; the middle bin pays most.
constexpr unsigned kBinPoints[5] = {100, 200, 500, 200, 100};
// The row is the paddle's level less one, the column the bubble's bounce on it less one: the
// second bounce at level 3 pays 100.
constexpr unsigned kPaddlePoints[10][3] = {{10, 20, 30},    {30, 60, 90},    {50, 100, 150},  {70, 140, 210},
                                           {90, 180, 270},  {110, 220, 330}, {130, 260, 390}, {150, 300, 450},
                                           {170, 340, 540}, {0, 0, 0}};

blib::Color4F trailColour(uint8_t value) {
    auto from = [](blib::Color3B c) { return blib::Color4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; };
    switch (value) {
    case 1: return from(blib::Color3B::RED);
    case 2: return from(blib::Color3B::BLUE);
    case 3: return from(blib::Color3B::ORANGE);
    case 4: return from(blib::Color3B::GRAY);
    case 5: return from(blib::Color3B::GREEN);
    default: return from(blib::Color3B::WHITE);  // the item bubbles and other specials
    }
}

// Gives null for a null node or one that is no bubble, so handlers test the result before using
// it.
BLIB* asBlib(blib::Node* n) { return dynamic_cast<BLIB*>(n); }
}  // namespace

void Battle::shootAction() {
    m_shooterSprite->stopAllActions();
    m_shooterSprite->runAction(blib::Sequence::create({blib::ScaleTo::create(0.02f, 1.0f, 1.0f),
                                                       blib::ScaleTo::create(0.02f, 1.0f, 0.85f),
                                                       blib::ScaleTo::create(0.02f, 1.0f, 1.0f)}));
    m_outside->playSound("s_shoot.mp3");
}

// Fires the loaded bubble along m_aim. Move actions carry it from wall to wall, then a last call
// gives its body a velocity and physics flies the remaining leg, until shotContact or
// dockAtCeiling docks it in m_target or a cell worked out anew.
void Battle::shoot() {
    BLIB* shot = m_launcher.loaded();
    if (!shot) {
        // The launcher has run out: the aim goes and nothing fires.
        cancelTouch();
        return;
    }
    // While busy is not zero, onClickSwitch ignores the player and readyNxtRound returns early.
    ++busy;
    state = FLYING;
    shootAction();

    dropDots(true);
    m_cleared.clear();
    m_buffed.clear();
    fallingIds.clear();
    m_penetrations = 0;
    // armShot stops the bubble's actions, and with them any swap jump whose closing callback would
    // have lowered this flag.
    m_launcher.setSwapping(false);

    shot->setLocalZOrder(2);
    shot->setRotation(0);
    shot->setScale(1);

    const bool fireball = shot->value == VALUE_FIREBALL;
    std::vector<blib::FiniteTimeAction*> flight = wallLegs(shot, fireball);
    // A stage with 0 shots does not count them; initStage hides the counter there.
    if (stage->proto.shots != 0) {
        shotsLeft = static_cast<int8_t>(shotsLeft > 0 ? shotsLeft - 1 : 0);
        m_shotsLabel->setString(std::to_string(shotsLeft));
    }
    // This must come before runAction: armShot stops all the bubble's actions and would cancel the
    // flight too.
    armShot(shot, fireball);
    const Vec2 velocity = lastLegDirection().normalized() * kShotSpeed;
    // The tag is tested when the wall legs are over, so a body that is no longer flying gets no
    // velocity. Without wall points this call is the whole sequence.
    flight.push_back(blib::CallFunc::create([shot, velocity] {
        if (shot->body && shot->body->getTag() == BLIB::TAG_FLYING) shot->body->setVelocity(velocity);
    }));
    shot->runAction(blib::Sequence::create(flight));
    afterShot(shot);
}

// The flight along the aim's wall legs; a fireball never bounces: it stops at the first wall and docks.
std::vector<blib::FiniteTimeAction*> Battle::wallLegs(BLIB* shot, bool fireball) {
    std::vector<blib::FiniteTimeAction*> flight;
    Vec2 from = S;
    for (const Vec2& b : m_aim.bounces) {
        // Time grows with distance, so the legs share one speed: a leg of half H gets 0.2 s before
        // flightTime has its say.
        flight.push_back(blib::MoveTo::create(Accessibility::flightTime(from.distance(b) / H * kLegTimePer840), b));
        from = b;
        if (fireball) {
            // Stopping the actions also drops the velocity call that shoot() appends behind this
            // one, so the docked fireball is not sent off again.
            flight.push_back(blib::CallFunc::create([this, shot] {
                shot->stopAllActions();
                dock(shot, m_target);
            }));
            break;
        }
    }
    return flight;
}

// The shot's body as it leaves the launcher, and the fireball's flame.
void Battle::armShot(BLIB* shot, bool fireball) {
    shot->body->setDynamic(true);
    shot->addPhysicsBody();
    shot->stopAllActions();
    shot->setPosition(S);
    shot->body->setTag(BLIB::TAG_FLYING);
    shot->body->setGroup(1);
    // The body has no speed of its own while move actions carry the bubble; the last leg's
    // velocity comes later.
    shot->body->setVelocity(Vec2());
    // This is the straight line from the launcher to the path's end, which differs from the first
    // leg when the path touches a wall.
    shot->shotDir = m_aim.end - S;
    if (!fireball) return;
    // With a wall ahead the fireball docks from wallLegs, so its body is switched off and meets
    // nothing on the way. On a straight path it stays on, and shotContact burns through the
    // bubbles it hits.
    if (!m_aim.bounces.empty()) shot->body->setEnabled(false);
    shot->setRotation(m_shooter->getRotation());
    m_fireballFlame = Helper::addSprite(shot, "e_fireball_atk_0");
    if (!Helper::e_fireball_frames.empty())
        m_fireballFlame->runAction(blib::RepeatForever::create(
            blib::Animate::create(blib::Animation::createWithSpriteFrames(Helper::e_fireball_frames, 0.1f))));
}

// The direction of the flight's last leg, which physics flies.
Vec2 Battle::lastLegDirection() const {
    Vec2 lastLeg = m_aim.bounces.empty() ? m_aim.end - S : m_aim.end - m_aim.bounces.back();
    // An aim that meets the board right at a wall ends on its last wall point: that leg has no direction,
    // and the shot would stand still in the air for ever. It goes on as the wall sends it back.
    if (lastLeg.length() < 1 && !m_aim.bounces.empty()) {
        // The leg into the last wall point starts at the wall point before it, or at S if there is
        // only one. Mirroring x gives the way out: an incoming (300, 400) leaves as (-300, 400).
        const Vec2 from = m_aim.bounces.size() > 1 ? m_aim.bounces[m_aim.bounces.size() - 2] : S;
        const Vec2 in = m_aim.bounces.back() - from;
        lastLeg = Vec2(-in.x, in.y);
    }
    return lastLeg;
}

// The shot has left: the queue, the trail, the first shot's clocks and the report of a launcher item.
void Battle::afterShot(BLIB* shot) {
    // A loaded bubble that is not at the front of the queue leaves the queue as it is.
    if (!stage->readyBlibs.empty() && stage->readyBlibs.front() == shot) stage->readyBlibs.pop_front();
    creTailing();
    unschedule("dash");

    ++shotsFired;
    // start() sets the count back to 0, so the timed and descending modes begin to run with the
    // first shot, not while the player studies the board.
    if (shotsFired == 1) {
        started = true;
        if (stage->proto.mode == MODE_TIMING) schedule([this](float dt) { timer(dt); }, 1.0f, kTimerKey);
        if (stage->proto.mode == MODE_DOWNING) schedule([this](float dt) { drop(dt); }, 0.02f, kDropKey);
    }
    if (isLauncherItemValue(shot->value)) {
        m_outside->itemUsed(s_itemNames[launcherItemOf(shot->value)], stage->proto.id);
    }
    clearGrayAllItemBtn();
}

void Battle::creTailing() {
    // The old trail goes first, so m_trail never loses track of one still on screen. The new one
    // hangs on the bubble's own layer and travels with it.
    clearTailing();
    BLIB* shot = m_launcher.loaded();
    if (!shot) return;
    m_trail = blib::ParticleSystem::create("fx_1.plist");
    if (!m_trail) return;
    m_trail->setPosition(Vec2(0, 0));
    m_trail->setStartColor(trailColour(shot->value));
    shot->bgLayer->addChild(m_trail);
}

void Battle::clearTailing() {
    if (m_trail) m_trail->removeFromParent();
    m_trail = nullptr;
}

// The physics world's begin-contact report: the paddle, a falling bubble and a shot in flight each have
// their own; false vetoes the contact.
bool Battle::onContact(blib::PhysicsContact& contact) {
    blib::PhysicsBody* a = contact.getBodyA();
    blib::PhysicsBody* b = contact.getBodyB();
    const int ta = a->getTag(), tb = b->getTag();
    blib::Node* na = contact.getNodeA();
    blib::Node* nb = contact.getNodeB();

    // The order of these tests decides who handles a pair: a cleared bubble that meets the paddle
    // goes to paddleContact and never reaches the faller branch below.
    if (ta == TAG_APRON || tb == TAG_APRON)
        return paddleContact(ta == TAG_APRON ? na : nb, asBlib(ta == TAG_APRON ? nb : na));
    if (ta == BLIB::TAG_BONUS || tb == BLIB::TAG_BONUS) return true;
    if (ta == BLIB::TAG_CLEARED || tb == BLIB::TAG_CLEARED) {
        const bool aFalls = ta == BLIB::TAG_CLEARED;
        return fallerContact(asBlib(aFalls ? na : nb), aFalls ? nb : na, aFalls ? tb : ta);
    }
    // A pair with no shot in flight has no handler left and is vetoed.
    if (ta != BLIB::TAG_FLYING && tb != BLIB::TAG_FLYING) return false;
    const bool aFlies = ta == BLIB::TAG_FLYING;
    // Either body may be reported as A, so the arguments are sorted to put the flying bubble
    // first.
    return shotContact(asBlib(aFlies ? na : nb), aFlies ? nb : na, aFlies ? a : b, aFlies ? tb : ta);
}

bool Battle::paddleContact(blib::Node* paddle, BLIB* x) {
    if (!x || !paddle) return true;
    // A bubble bounces on the paddle three times at most; after that the contact is vetoed and it
    // falls through. This also keeps the column index below within 0 to 2.
    if (x->boardHits > 2) return false;
    m_outside->playSound("s_hit_bottom.mp3");
    if (blib::Node* glow = paddle->getChildByTag(2)) {
        glow->stopAllActions();
        glow->setOpacity(0);
        glow->runAction(blib::Sequence::create({blib::FadeIn::create(0.2f), blib::FadeOut::create(0.2f)}));
    }
    ++x->boardHits;
    // This is the node's tag, which holds the level; the TAG_APRON that onContact tests is the
    // body's tag.
    const int level = paddle->getTag();
    if (level >= 1 && level <= 10) addScore(kPaddlePoints[level - 1][x->boardHits - 1], paddle->getPosition());
    return true;
}

bool Battle::fallerContact(BLIB* x, blib::Node* o, int to) {
    m_outside->playSound("s_add_score.mp3");
    // Five consecutive tags from TAG_SENSOR on stand for bins 0 to 4.
    if (to >= TAG_SENSOR && to < TAG_SENSOR + 5 && x && o) {
        landInBin(x, o, to - TAG_SENSOR);
        return true;
    }
    // Falling bubbles pass through one another.
    if (to == BLIB::TAG_CLEARED) return false;
    if (to == TAG_BIN && x && x->body) {
        // Each touch of a bin halves the speed: 400 becomes 200, then 100.
        x->body->setVelocity(x->body->getVelocity() * 0.5f);
        return true;
    }
    return true;
}

void Battle::landInBin(BLIB* x, blib::Node* sensor, int k) {
    addScore(kBinPoints[k], sensor->getPosition());
    if (blib::SkeletonAnimation* splash = Helper::addSpine("e_fallbottom.json", Helper::getFightAtlas(), this)) {
        splash->setPosition(sensor->getPosition() + Vec2(40, 70));
        splash->setLocalZOrder(2);
        playOnceAndRemove(splash, "run");
    }
    // The id is copied now because x may be gone after destory(), and fallingIds still needs it
    // below.
    const int32_t id = x->id;
    if (x->value > VALUE_COLOUR_LAST) {
        x->destory();
    } else {
        // The reference keeps the bubble alive between its old parent and the layer, and the
        // next-frame callback takes its own copy.
        blib::RefPtr<BLIB> keep(x);
        x->removeFromParentAndCleanup(false);
        addChild(x);
        x->setPosition(sensor->getPosition() + Vec2(29, 29));
        // The body leaves the world on the next frame, not inside the world's report.
        Helper::callNextFrameUnder(this, [keep] { keep->remPhysicsBody(); });
        x->row = 10000;
        x->clearBuff({});
        // The body stays in the world until the next frame, so it is brought to rest and freed
        // from gravity meanwhile.
        x->body->setVelocity(Vec2());
        x->body->setGravityEnable(false);
        m_bins[static_cast<size_t>(k)].push_back(x);
        x->setVisible(false);
    }
    // The id goes first, so checkGameOver runs with this bubble no longer listed as falling.
    fallingIds.erase(id);
    checkGameOver();
}

// Decides what a shot does on touching something: a wall turns it back, a board bubble docks it or
// burns, and other bodies dock it. Docking returns false, so the collision does not also push the
// bubble.
bool Battle::shotContact(BLIB* x, blib::Node* o, blib::PhysicsBody* xb, int to) {
    if (!x) return false;
    const bool fireball = x->value == VALUE_FIREBALL;
    if (to == TAG_WALL) {
        if (fireball) {
            x->stopAllActions();
            dock(x, m_target);
            return true;
        }
        // Only x changes sign: (300, 900) leaves the wall as (-300, 900).
        xb->setVelocity(Vec2(-xb->getVelocity().x, xb->getVelocity().y));
        return true;
    }

    const Vec2 at = fromWorld(xb->getPosition());
    if (!fireball) {
        const Vec2 t = cellCentre(m_target.row, m_target.col);
        // A touch more than one row below the target cell comes too early on the path, so the shot
        // slips past it.
        if (at.y < t.y - kRowPitch) return false;
        // The target chosen while aiming stands unless the bubble aimed at has since left the
        // board; then the cell is worked out from what was really hit.
        if (m_aim.aimedId != 0 && !stage->getBlib(m_aim.aimedId)) m_target = dockCell(o, at, m_target);
        dock(x, m_target);
        return false;
    }
    if (to == BLIB::TAG_BOARD) {
        BLIB* hit = asBlib(o);
        if (hit && hit->buff != BUFF_HIDE) {
            // The count starts at 0 with every shot, so the sound plays for the first bubble burnt
            // and not for those after it.
            if (++m_penetrations == 1) m_outside->playSound("s_penetrate.mp3");
            std::vector<BLIB*> burnt = findClearBLIB(x, hit);
            clearBlibs(burnt);
            blibBlowUp(burnt, nullptr);
            return false;
        }
    }
    // A bubble with BUFF_HIDE, or any body that is not on the board, ends the fireball's flight
    // here.
    m_target = dockCell(o, at, m_target);
    dock(x, m_target);
    return false;
}

// The lower of the top node and the field's upper edge counts, less the margin.
float Battle::ceiling() const { return std::min(m_top->getPositionY(), H) - kWallMargin; }

// Docks a shot that has risen past the ceiling. The state and tag tests let only a bubble still in
// flight through, so one already docked is not docked again.
void Battle::dockAtCeiling() {
    BLIB* x = m_launcher.loaded();
    if (state != FLYING || !x || !x->body || x->body->getTag() != BLIB::TAG_FLYING) return;
    const float top = ceiling();
    Vec2 at = fromWorld(x->body->getPosition());
    if (at.y <= top) return;
    // Back along the flight to where it crossed the ceiling, where the aim's path ended.
    const Vec2 v = x->body->getVelocity();
    // The overshoot divided by the upward speed is the time to go back: at height 1010 under a
    // ceiling of 1000, with velocity (300, 600), the point moves back by (5, 10). Without upward
    // speed there is nothing to divide by, and the point stays.
    if (v.y > 0) at -= v * ((at.y - top) / v.y);
    x->stopAllActions();
    if (x->value == VALUE_FIREBALL || (m_aim.aimedId != 0 && !stage->getBlib(m_aim.aimedId))) m_target = dockCell(m_top, at, m_target);
    dock(x, m_target);
}

void Battle::placeLauncherBlib(BLIB* bubble, Vec2 pos) {
    if (!bubble) return;
    bubble->remPhysicsBody();
    if (bubble->getParent() != this) {
        blib::RefPtr<BLIB> keep(bubble);
        // A bubble with no parent comes straight from the board model: the layer takes over its reference.
        const bool fromModel = bubble->getParent() == nullptr;
        if (!fromModel) bubble->removeFromParentAndCleanup(false);
        addChild(bubble);
        // Only a bubble without a parent still carries the model's reference. Releasing one
        // already in the scene would take away a reference that belongs to another holder.
        if (fromModel) bubble->release();
    }
    bubble->setPosition(pos);
    bubble->setLocalZOrder(2);
}

void Battle::initWaitBLIB() {
    if (!stage) return;
    // Taken before load() is handed the stage. With a single bubble waiting, only the launcher's
    // two places are filled.
    const bool refilled = stage->readyBlibs.size() == 1;
    m_launcher.load(*stage);
    if (refilled) {
        placeLauncherBlib(m_launcher.next(), N);
        placeLauncherBlib(m_launcher.loaded(), S);
        return;
    }
    size_t i = 0;
    for (BLIB* b : stage->readyBlibs) {
        // The first bubble stands at S, the second at N and the others in a row 33 apart: index 2
        // lands at x = 296.
        placeLauncherBlib(b, i == 0 ? S : i == 1 ? N : Vec2(230 + 33.0f * i, 60));
        ++i;
    }
}

void Battle::readyNxtRound() {
    // Nothing is reloaded after the level has ended or while work is still counted in busy.
    if (state == WON || state == LOST || busy != 0) return;
    if (recolourChangers(*stage)) m_outside->playSound("s_color.mp3");
    state = AIMING;
    m_launcher.refill(*stage);
    BLIB* current = m_launcher.loaded();
    BLIB* next = m_launcher.next();
    if (next) {
        next->remPhysicsBody();
        if (next->getParent() != this) {
            addChild(next);
            // The release follows addChild, so the bubble always has an owner.
            next->release();  // the layer takes over the board model's creation reference
        }
        next->setPosition(N);
        next->setLocalZOrder(2);
    }
    if (current) {
        current->remPhysicsBody();
        blibSwapAction(current, next, false, nullptr);
    }
}

void Battle::onClickSwitch(blib::Ref*) {
    if (busy == 0) switchReadyBall();
}

void Battle::switchReadyBall() {
    // When the launcher refuses the swap, there is neither sound nor movement.
    if (!m_launcher.swap(*stage)) return;
    m_outside->playSound("s_swap.mp3");
    blibSwapAction(m_launcher.loaded(), m_launcher.next(), true, nullptr);
}

// Sends `a` in a jump to S and lets `b` pop up at N. `a` must exist, `b` may be null. The swapping
// flag stays up for the 0.5 s of the jump and falls just before `done` runs.
void Battle::blibSwapAction(BLIB* a, BLIB* b, bool scaleOut, std::function<void()> done) {
    m_launcher.setSwapping(true);
    a->stopAllActions();
    a->runAction(blib::Sequence::create({blib::JumpTo::create(0.5f, S, 40, 1), blib::CallFunc::create([this, done] {
        m_launcher.setSwapping(false);
        if (done) done();
    })}));
    if (!b) return;
    b->stopAllActions();
    auto burst = blib::CallFunc::create([b] {
        playOnceAndRemove(Helper::addSpine("e_3.json", Helper::getFightAtlas(), b->bgLayer), "animation");
    });
    if (scaleOut) {
        // The bubble is moved while it is almost invisible, so it seems to vanish in one place and
        // appear in the other.
        b->runAction(blib::Sequence::create({blib::ScaleTo::create(0.2f, 0.01f), blib::Place::create(N),
                                             blib::ScaleTo::create(0.1f, 1.0f), burst}));
    } else {
        // Here the caller has already put the bubble at N. The 0.2 s delay matches the shrinking
        // above, so either way it grows back at the same moment of the jump.
        b->setScale(0.01f);
        b->runAction(blib::Sequence::create({blib::DelayTime::create(0.2f), blib::ScaleTo::create(0.1f, 1.0f), burst}));
    }
}
