// The level's end: the rest of the board falling, the bonus phase, the result in the player data and
// its page, the ways out of the level (to the home map, or a replay) and the pause page.
#include <algorithm>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Random.h"
#include "game/battle/Battle.h"
#include "game/battle/LevelEnd.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

using blib::Vec2;

namespace {
constexpr float kLaunchInterval = 0.1f;  // seconds between two bonus bubbles
constexpr float kBinBurstDelay = 0.9f;   // a bubble thrown up from a bin bursts this long after
constexpr uint32_t kBonusMask = 2 | 4;   // bins and walls (2), the top edge (4); never the board

blib::PhysicsBody* bodyOf(blib::PhysicsWorld* world, const blib::Node* node) {
    return world && node ? world->getBodyOf(node) : nullptr;
}
}  // namespace

bool Battle::canShowResult() const {
    return fallingIds.empty() && !resultShown;
}

void Battle::showResult() {
    if (!stage) return;
    switch (nextEndStep({resultShown, state == WON, !stage->blibs.empty(), !fallingIds.empty()})) {
    case EndStep::Nothing:
    case EndStep::Wait:
        return;
    case EndStep::DropBoard:
        dropRestOfBoard();
        return;
    case EndStep::Bonus:
        if (blib::PhysicsBody* top = bodyOf(m_world, m_top)) top->setEnabled(true);
        started = false;
        playEndAnimaion();
        if (fallingIds.empty()) recordResult();
        return;
    case EndStep::Record:
        recordResult();
        return;
    }
}

void Battle::dropRestOfBoard() {
    // Ascending ids, so that the same board falls the same way every run.
    std::vector<BLIB*> rest;
    for (const auto& [id, b] : stage->blibs) rest.push_back(b);
    std::sort(rest.begin(), rest.end(), [](const BLIB* a, const BLIB* b) { return a->id < b->id; });
    for (const BLIB* b : rest) fallingIds.insert(b->id);
    clearBlibs(rest);
    // The top edge is switched off so that the top row falls as freely as the rest.
    if (blib::PhysicsBody* top = bodyOf(m_world, m_top)) top->setEnabled(false);
    blibFall(rest, nullptr);
}

void Battle::recordResult() {
    m_outside->pauseMusic();
    const unsigned id = stage->proto.id;
    const bool won = state != LOST;
    const ResultRecord record = ::recordResult(m_outside->stageRecord(id), {won, score, starCount});
    m_outside->saveResult(id, record);
    if (record.newBest) m_outside->uploadScore(static_cast<int>(record.totalScore));
    m_outside->missionEnded(id, won);
    if (record.returnsLife) m_outside->markLifeReturned();
    const PAGE_TAG page = won ? PAGE_WIN : PAGE_FAILURE;
    blib::Node* later = Helper::addNode(this);
    later->runAction(blib::Sequence::create({blib::DelayTime::create(1.0f), blib::CallFunc::create([outside = m_outside, page] {
                                                 outside->openResult(page == PAGE_WIN);
                                             }),
                                             blib::RemoveSelf::create()}));
    resultShown = true;
}

void Battle::playEndAnimaion() {
    if (timeLeft > 0) stage->addMoreSendBlib(static_cast<uint8_t>(std::min(255.0f, timeLeft + 0.5f)));
    std::vector<BLIB*> left;
    stage->getLeftSendBlibs(left);
    // Both launcher bubbles are among them: from here on the launcher is empty, and the loaded bubble's
    // trail goes with it (a bubble that ends in a bin may be freed there).
    clearTailing();
    m_launcher.empty();
    for (BLIB* b : left) {
        b->stopAllActions();
        b->setRotation(0);
        b->setScale(1);
        addChild(b, 1);
        b->release();  // the layer holds the bubble now
        b->setPosition(S);
    }
    launchBlibs(left, Launch::Shot);
    if (!fallingIds.empty()) return;

    for (blib::Node* child : getChildren()) {
        if (child->getName() != "cap") continue;
        child->setVisible(false);
        if (blib::PhysicsBody* body = bodyOf(m_world, child)) body->setEnabled(false);
    }
    m_apron->setVisible(false);
    if (blib::PhysicsBody* body = bodyOf(m_world, m_apron)) body->setEnabled(false);
    m_apron->setTag(0);
    for (auto& bin : m_bins) {
        if (bin.empty()) continue;
        launchBlibs(bin, Launch::Bin);
        bin.clear();
    }
}

void Battle::launchBlibs(const std::vector<BLIB*>& list, Launch kind) {
    if (list.empty()) return;
    std::vector<blib::FiniteTimeAction*> steps;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        BLIB* b = list[i];
        fallingIds.insert(b->id);
        b->setVisible(true);
        blib::RefPtr<BLIB> keep(b);
        const Vec2 from = b->getPosition();
        steps.push_back(blib::CallFunc::create(
            [this, keep, from, i, n, kind] { launchOne(keep.get(), from, i + 1, n, kind); }));
        steps.push_back(blib::DelayTime::create(kLaunchInterval));
    }
    steps.push_back(blib::RemoveSelf::create());
    Helper::addNode(this)->runAction(blib::Sequence::create(steps));
}

// `i` counts from 1 to `n`.
void Battle::launchOne(BLIB* b, Vec2 from, size_t i, size_t n, Launch kind) {
    const float r = blib::Random::uniformMinus1To1();
    Vec2 target;
    if (kind == Launch::Shot) {
        target = Vec2(from.x + 300 * r, from.y + static_cast<float>(blib::Random::intRange(1200, 1300)));
        m_shooter->setRotation(getDegree(target, from));
        if (stage->proto.shots != 0) {
            shotsLeft = static_cast<int8_t>(std::max(0, shotsLeft - 1));
            m_shotsLabel->setString(std::to_string(shotsLeft));
        }
        shootAction();
        if (timeLeft > 0) {
            // A clock below one second ends at 0, not below it.
            timeLeft = std::max(0.0f, timeLeft - 1);
            m_timeLabel->setString(std::to_string(static_cast<unsigned>(timeLeft)));
        }
    } else {
        target = Vec2(W / 2 + 200 * r, from.y + static_cast<float>(blib::Random::intRange(1200, 1500)));
    }
    b->setLocalZOrder(2);
    if (blib::PhysicsBody* body = b->body.get()) {
        b->remPhysicsBody();
        body->setDynamic(true);
        body->setTag(kind == Launch::Shot ? BLIB::TAG_CLEARED : BLIB::TAG_BONUS);
        body->setCategoryBitmask(kBonusMask);
        body->setCollisionBitmask(kBonusMask);
        body->setContactTestBitmask(kBonusMask);
        body->setGroup(-1);
        body->setGravityEnable(true);
        body->setNodeFollows(true);
        body->setVelocity(target - from);
        b->addPhysicsBody();
    }
    if (kind == Launch::Shot) return;

    const int k = static_cast<int>(i), last = static_cast<int>(n);
    const bool loud = k <= 3 || k >= last - 3 || k % 3 == 0;
    blib::RefPtr<BLIB> keep(b);
    // On a node of its own: the burst stops the bubble's own actions.
    Helper::addNode(this)->runAction(blib::Sequence::create({blib::DelayTime::create(kBinBurstDelay),
                                                             blib::CallFunc::create([this, keep, loud] {
                                                                 if (loud) m_outside->playSound("s_blow_1.mp3");
                                                                 blibBlowUp({keep.get()}, nullptr);
                                                             }),
                                                             blib::RemoveSelf::create()}));
}

void Battle::leave(blib::Ref* sender) {
    // Once is all a level can be left: a second step back would take the scene below with it.
    if (m_leaving) return;
    m_leaving = true;
    if (shotsFired == 0) m_outside->markLifeReturned();
    if (!sender) {
        exitGame();
        isRePlay = true;
        return;
    }
    isRePlay = false;
    if (UserData* data = UserData::getInstance()) {
        const unsigned f = data->getCurStageIdx();
        const unsigned id = stage ? stage->proto.id : 0;
        if (id + 1 == stageAtPosition(f) && id != 1 && id != 2 && !isGatePosition(f)) m_outside->markNextStageOpened();
    }

    auto* director = blib::Director::getInstance();
    // No touch may reach the level, or the map below it, while the cloud covers the change.
    director->getEventDispatcher()->setEnabled(false);
    auto done = [] {
        blib::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        Helper::fireEvent(EVT_CLOUD_DONE);
    };
    Helper::enterNotificationNode();
    blib::SkeletonAnimation* cloud =
        Helper::addSpine("e_cloud.json", "e_cloud.atlas", Helper::getNotificationNode());
    if (!cloud) {
        exitGame();
        // The map enters on the next frame; it listens for the end of the transition from then on.
        blib::Node* later = Helper::addNode(Helper::getNotificationNode());
        later->runAction(blib::Sequence::create(
            {blib::DelayTime::create(0.1f), blib::CallFunc::create(done), blib::RemoveSelf::create()}));
        return;
    }
    const blib::Size win = director->getWinSize();
    cloud->setName("cloudSpine");
    cloud->setPosition(Vec2(win.width / 2, win.height / 2));
    cloud->setVisible(true);
    cloud->setTimeScale(1);
    blib::TrackEntry* open = cloud->setAnimation(0, "open", false);
    // The level is gone by the time the cloud closes: the second listener knows only the cloud.
    auto closed = [cloud, done](blib::TrackEntry*) {
        done();
        Helper::removeNextFrame(cloud);
    };
    auto opened = [this, cloud, closed](blib::TrackEntry*) {
        exitGame();
        blib::TrackEntry* closing = cloud->setAnimation(0, "close", false);
        if (closing)
            cloud->setTrackCompleteListener(closing, closed);
        else
            closed(nullptr);
    };
    if (open)
        cloud->setTrackCompleteListener(open, opened);
    else
        opened(nullptr);
}

void Battle::exitGame() {
    Pages* pages = Pages::getInstance();
    for (PAGE_TAG tag : {PAGE_BATTLE, PAGE_PAUSE, PAGE_WIN, PAGE_FAILURE}) pages->unreg(tag);
    pages->backScene(false);
    started = false;
}

void Battle::onClickPause(blib::Ref*) {
    // Once the level has ended its touches are ignored until the result page comes.
    if (!entered || m_leaving || state == WON || state == LOST) return;
    m_outside->playSound("s_click.mp3");
    m_outside->openPause();
}

void Battle::handPage(int tag) { m_outside->handPage(tag, *this); }
