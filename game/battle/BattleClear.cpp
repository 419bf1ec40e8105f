// Clearing after a shot: what clears (the board rules decide), the bursts with their points, the rescue
// flights, and the ripple a docked bubble sends through its neighbours.
#include <optional>

#include "engine/core/Actions.h"
#include "engine/fx/Animate.h"
#include "engine/fx/Animation.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Sprite.h"
#include "game/progress/Accessibility.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/BurstRules.h"
#include "game/board/ClearRules.h"
#include "game/board/HexGrid.h"
#include "game/board/RippleRules.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Vec2;

namespace {
// Works out what a shot clears and plays it out on screen. Docking starts the ripple with
// effAroundBall, asks findClearBLIB for the cleared bubbles, takes them off the board and hands
// them to blibBlowUp. A cleared id stays in fallingIds from the search until its bubble's burst,
// unchaining or vanishing ends, and canShowResult refuses while the set holds an id. Endings that
// run later as actions keep counted references to their bubbles, because the board no longer lists
// them.
constexpr int kRippleTag = 5;
constexpr int kFlashZ = 3;
constexpr int kRescueZ = 110;

}  // namespace

// Packs the battle's state for ClearRules::findClear, then copies the outcome back. When the rules
// report that no search was made, it returns an empty list and leaves the combo and m_buffed as
// they were.
std::vector<BLIB*> Battle::findClearBLIB(BLIB* shot, BLIB* hit) {
    ClearLevel level;
    level.firstBodyRow = m_firstBodyRow;
    level.combo = comboCount;
    level.penetrations = m_penetrations;
    level.next = m_launcher.next();
    level.fallingIds = &fallingIds;
    ClearResult result = ClearRules::findClear(*stage, level, shot, hit);
    if (!result.searched) return {};

    for (BLIB* b : result.cleared) fallingIds.insert(b->id);
    m_buffed = result.buffBlibs;
    comboCount = result.combo;
    // The combo was updated just above, so the sounds are picked for the new count, not the one
    // before this shot.
    for (const char* sound : result.sounds) m_outside->playSound(Audio::comboSound(sound, comboCount).c_str());

    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    for (uint16_t row : result.flashRows) {
        // Reduced motion drops only these row flashes; the dye glows and the returned list are
        // unaffected.
        if (Accessibility::reducedMotion()) break;
        blib::SkeletonAnimation* flash = Helper::addSpine("e_flash2.json", Helper::getFightAtlas(), m_grid);
        if (!flash) continue;
        flash->setPosition(Vec2(m_grid->getContentSize().width / 2, getLPosByRC(row, 0, m_grid, type).y));
        flash->setLocalZOrder(kFlashZ);
        playOnceAndRemove(flash, "run");
    }
    for (BLIB* dye : result.dyeGlows) Helper::runDyeGlow(dye->getCgSpr("dye3"));
    return result.cleared;
}

// Counterpart of adjustPosition, which hides a column's butterfly when a bubble docks in row 0.
// Other rows, columns past the list and empty slots are ignored, so a burst can call this for
// whichever cell it had.
void Battle::wakeButterfly(uint16_t row, uint8_t col) {
    if (row != 0 || col >= m_butterflies.size() || !m_butterflies[col]) return;
    blib::SkeletonAnimation* fly = m_butterflies[col];
    fly->setVisible(true);
    fly->setAnimation(0, "atk", false);
    // Queued on the same track, so the idle loop starts when "atk" has played once.
    fly->addAnimation(0, "idle", true);
}

void Battle::flyRescue(BLIB* b) {
    blib::Sprite* picture = b->getCgSpr("besaved");
    if (!picture) return;
    // Removing the picture from its parent drops the parent's reference; this one keeps it alive
    // until addChild, and its copy in the callback lasts through the flight.
    blib::RefPtr<blib::Sprite> keep(picture);
    // The bubble gives up its entry for the picture, which now outlives it on the battle layer.
    b->colorParts.erase("besaved");
    picture->removeFromParentAndCleanup(false);
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    // The start point comes from the bubble's row and column, converted from world to layer
    // coordinates, since the picture changes parent from the bubble to this layer.
    picture->setPosition(fromWorld(getGPosByRC(b->row, b->col, m_grid, type)));
    addChild(picture, kRescueZ);
    m_outside->playSound("s_save.mp3");
    m_outside->playSound("s_fly.mp3");
    const Vec2 goal = m_goalIcon ? m_goalIcon->getPosition() : Vec2();
    Helper::flyToDest2(picture, goal, [this, keep] { rescueArrival(keep.get()); });
}

// The rescue counts when the picture lands, not when the bubble clears, so the goal label changes
// together with the arrival. Without a goal icon the count and label still change, but there is no
// pulse or sound.
void Battle::rescueArrival(blib::Node* picture) {
    ++stage->rescued;
    picture->removeFromParent();
    updateGoalLabel();
    if (!m_goalIcon) return;
    m_goalIcon->runAction(blib::Sequence::create({blib::ScaleTo::create(0.1f, 1.5f), blib::ScaleTo::create(0.1f, 1.0f),
                                                  blib::CallFunc::create([outside = m_outside] { outside->playSound("s_panda.mp3"); })}));
}

void Battle::blibBlowUp(const std::vector<BLIB*>& list, BLIB* origin) {
    if (list.empty()) return;
    // Some bubbles are destroyed inside the loop; these references keep every pointer in the list
    // valid until the method returns.
    const HeldBlibs held = hold(list);
    // Copied once before the loop, so all delays are measured from the same point. The end phase
    // passes no origin for bubbles thrown from a bin, and those burst without delay.
    const std::optional<Vec2> from = origin ? std::optional<Vec2>(origin->getPosition()) : std::nullopt;
    for (BLIB* b : list) {
        // Also cuts a ripple that docking has just started, so its closing step cannot put the
        // bubble back in its cell or switch body following on again.
        b->stopAllActions();
        const uint16_t id = b->id;
        const BurstRules::Kind kind = BurstRules::kind(*b);
        // A vanishing bubble scores nothing and has no burst: it is destroyed at once, within this
        // call.
        if (kind == BurstRules::Kind::Vanish) {
            fallingIds.erase(id);
            b->destory();
            checkGameOver();
            continue;
        }
        blib::RefPtr<BLIB> keep(b);
        // The body leaves the world on the next frame, never inside the world's contact report.
        Helper::callNextFrameUnder(this, [keep] { keep->remPhysicsBody(); });

        if (b->value == VALUE_RESCUE) flyRescue(b);
        if (b->row == 0) m_outside->playSound("s_topping.mp3");
        // launchOne gives TAG_BONUS to bubbles thrown from a bin; the tag can still be read here
        // because the body is removed only on the next frame.
        const bool bonus = b->body && b->body->getTag() == BLIB::TAG_BONUS;
        if (const uint32_t points = BurstRules::score(comboCount, bonus); points > 0) {
            addScore(points, Vec2(0, 0));
            b->setScore(static_cast<uint16_t>(points));
        }

        // Unchaining scores like a burst but skips the swelling; the id leaves fallingIds only
        // when clearBuff calls back.
        if (kind == BurstRules::Kind::Unchain) {
            b->clearBuff([this, keep, id] {
                fallingIds.erase(id);
                keep->destory();
                checkGameOver();
            });
            continue;
        }

        // Run on colorLayer, so the scaling and fading change that node and not the bubble itself,
        // and stopping the bubble's own actions does not stop the burst.
        b->colorLayer->runAction(blib::Sequence::create(burstSteps(keep, from)));
    }
}

// A burst with its picture: after a delay that grows with the distance from the origin (if any), the
// picture plays, the bubble swells and shrinks away, and its end wakes a butterfly and may end the level.
std::vector<blib::FiniteTimeAction*> Battle::burstSteps(const blib::RefPtr<BLIB>& keep, std::optional<Vec2> origin) {
    BLIB* b = keep.get();
    const uint16_t id = b->id;
    std::vector<blib::FiniteTimeAction*> steps;
    if (origin)
        if (const float t = BurstRules::delay(b->getPosition().distance(*origin)); t > 0)
            steps.push_back(blib::DelayTime::create(t));
    blib::Sprite* blowup = b->getBgSpr("blowup");
    if (blowup) {
        // This step only starts the picture and takes no time in the sequence, so the swelling
        // below runs alongside it. The picture reports its own end with kEventBlowUpDone, at once
        // if it has no animation.
        steps.push_back(blib::CallFunc::create([keep, blowup] {
            auto* animation = dynamic_cast<blib::Animation*>(blowup->getUserObject());
            blowup->setVisible(true);
            BLIB* self = keep.get();
            self->setLocalZOrder(self->getLocalZOrder() + 1);
            if (!animation) {
                Helper::fireEvent(BLIB::kEventBlowUpDone, self);
                return;
            }
            blowup->runAction(blib::Sequence::create({blib::Animate::create(animation),
                                                      blib::CallFunc::create([keep, blowup] {
                                                          blowup->setUserObject(nullptr);
                                                          Helper::fireEvent(BLIB::kEventBlowUpDone, keep.get());
                                                      })}));
        }));
    }
    // Up to 1.1 in 0.03 s, then down to 0.02 while fading in 0.05 s: 0.08 s in all after any
    // delay.
    steps.push_back(blib::ScaleTo::create(0.03f, 1.1f));
    steps.push_back(blib::Spawn::create({blib::ScaleTo::create(0.05f, 0.02f), blib::FadeOut::create(0.05f)}));
    const bool hasBlowup = blowup != nullptr;
    steps.push_back(blib::CallFunc::create([this, keep, id, hasBlowup] {
        wakeButterfly(keep->row, keep->col);
        fallingIds.erase(id);
        // Flash, row bomb and fireball have no burst picture to end them: they go here.
        if (!hasBlowup) {
            // The flame hangs on the bubble about to be destroyed, so the pointer is cleared
            // first; docking tests it before use.
            if (m_fireballFlame && m_fireballFlame->getParent() == keep.get()) m_fireballFlame = nullptr;
            keep->destory();
        }
        checkGameOver();
    }));
    return steps;
}

// Both all and visited are passed on from call to call, so one ripple gathers its bubbles across
// several searches.
std::vector<BLIB*> Battle::getAround(BLIB* bubble, std::vector<BLIB*>& all, std::set<uint32_t>& visited) {
    // Bubbles scrolled above the layer's top do not ripple.
    auto onScreen = [this](const BLIB& n) {
        const blib::Node* parent = n.getParent();
        const Vec2 world = parent ? parent->convertToWorldSpace(n.getPosition()) : n.getPosition();
        return fromWorld(world).y <= H;
    };
    return RippleRules::getAround(*stage, m_firstBodyRow, *bubble, onScreen, all, visited);
}

void Battle::effAroundBall(BLIB* d) {
    std::vector<BLIB*> all{d};
    std::set<uint32_t> visited{d->id};
    // Each inner search starts from what the outer one returned, so the ripple reaches at most
    // three searches out from the docked bubble.
    for (BLIB* x : getAround(d, all, visited))
        for (BLIB* y : getAround(x, all, visited)) getAround(y, all, visited);

    const Vec2 p = d->getPosition();
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    for (BLIB* s : all) {
        // A stopped ripple never reaches its closing step, so the new one has to restore the
        // position and the follow flag in its place.
        s->stopActionByTag(kRippleTag);
        // The resting place is taken from the cell, not the current position; a bubble caught in
        // mid-sway would otherwise settle off its cell.
        const Vec2 c = getLPosByRC(s->row, s->col, m_grid, type);
        const Vec2 v = RippleRules::swing(*s, *d, c, p);
        // A bubble already held still (the docked one, or one whose ripple was cut short) keeps the flag
        // saved when it was first held; saving again would store "held" and it would never follow its
        // body again, so it could not fall later.
        if (s->body && s->body->getNodeFollows()) {
            s->followSaved = 1;
            s->body->setNodeFollows(false);
        }
        std::vector<blib::FiniteTimeAction*> steps;
        // A bubble that does not sway still gets the closing step, which hands back its follow
        // flag.
        if (RippleRules::sways(*s))
            for (const Vec2& at : RippleRules::swayPath(c, v)) steps.push_back(blib::MoveTo::create(RippleRules::kStepSeconds, at));
        blib::RefPtr<BLIB> keep(s);
        steps.push_back(blib::CallFunc::create([keep, c] {
            keep->setPosition(c);
            if (keep->body) keep->body->setNodeFollows(keep->followSaved != 0);
        }));
        blib::Action* ripple = s->runAction(blib::Sequence::create(steps));
        ripple->setTag(kRippleTag);
    }
}
