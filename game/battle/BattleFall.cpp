// Falling: the bubbles that lost their hold on the board drop through it into the bins.
#include <optional>

#include "engine/core/Actions.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/battle/Battle.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/FallRules.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"

using blib::Vec2;

namespace {
constexpr int kFallingZ = 3;        // above the board bubbles they pass
constexpr uint32_t kFallingMask = 2;  // bins, walls and the paddle; never the board (1)
}  // namespace

std::vector<BLIB*> Battle::findFallBLIB() {
    std::vector<BLIB*> out = FallRules::findFall(*stage, m_firstBodyRow);
    for (BLIB* b : out) fallingIds.insert(b->id);
    return out;
}

BLIB* Battle::findAttachPoint(BLIB* bubble, std::set<uint32_t>& visited) {
    FallRules::findAttachPoint(*stage, m_firstBodyRow, bubble, visited);
    return bubble;
}

void Battle::blibFall(std::vector<BLIB*>& list, BLIB* origin) {
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    const HeldBlibs held = hold(list);
    for (BLIB* b : list) {
        wakeButterfly(b->row, b->col);
        if (b->value == VALUE_RESCUE) flyRescue(b);
        if (b->row == 0)
            m_outside->playSound("s_topping.mp3");

        b->remPhysicsBody();
        blib::RefPtr<BLIB> keep(b);
        b->removeFromParentAndCleanup(false);
        addBlib(b, getLPosByRC(b->row, b->col, m_grid, type));
        b->addPhysicsBody();
        b->setLocalZOrder(kFallingZ);

        b->stopAllActions();
        std::optional<Vec2> away;
        if (origin) away = b->getPosition() - origin->getPosition();
        const Vec2 v = FallRules::fallDirection(b->row, m_firstBodyRow, away);

        // The body changes on the next frame, outside the physics world's reports.
        Helper::callNextFrame(b, [keep, v] {
            blib::PhysicsBody* body = keep->body.get();
            if (!body) return;
            body->setTag(BLIB::TAG_CLEARED);
            keep->remPhysicsBody();
            body->setDynamic(true);
            body->setCategoryBitmask(kFallingMask);
            body->setCollisionBitmask(kFallingMask);
            body->setContactTestBitmask(kFallingMask);
            body->setVelocity(v * FallRules::fallSpeed());
            body->setGravityEnable(true);
            // A bubble held still by a ripple would otherwise stay on its cell while its body fell.
            body->setNodeFollows(true);
            keep->addPhysicsBody();
        });
    }
    list.clear();
}

// A falling or bonus bubble below the screen's bottom edge (where everything that missed the bins ends,
// a bubble outside the side walls among them) lands nowhere: it is counted as fallen, so that the level's
// end does not wait for it.
void Battle::countFallenOffScreen() {
    if (fallingIds.empty() || !m_world) return;
    const float bottom = fromWorld(Vec2(0, 0)).y - 56;
    std::vector<BLIB*> gone;
    for (blib::PhysicsBody* body : m_world->getBodies()) {
        if (body->getTag() != BLIB::TAG_CLEARED && body->getTag() != BLIB::TAG_BONUS) continue;
        auto* b = dynamic_cast<BLIB*>(body->getNode());
        if (b && fallingIds.count(b->id) && fromWorld(body->getPosition()).y < bottom) gone.push_back(b);
    }
    if (gone.empty()) return;
    const HeldBlibs held = hold(gone);
    for (BLIB* b : gone) {
        fallingIds.erase(b->id);
        b->destory();
    }
    checkGameOver();
}
