#include "game/battle/BattleEntry.h"

#include <memory>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/SkeletonAnimation.h"
#include "game/battle/Battle.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

namespace {
int s_owner;  // the event-bus owner of the entry's one listener

void finish() {
    Helper::fireEvent(EVT_CLOUD_DONE);
}

void buildAndPush(unsigned id, blib::SkeletonAnimation* cloud) {
    Pages::getInstance()->showLoading();
    Stage* stage = Stage::create(static_cast<uint16_t>(id));
    Helper::regEventListener(EVT_STAGE_BUILT, [stage, cloud](blib::EventCustom*) {
        Helper::unregEventListener(&s_owner, EVT_STAGE_BUILT);
        Pages::getInstance()->pushScene(Battle::scene(stage, true));
        Pages::getInstance()->hideLoading();
        if (cloud) {
            cloud->setCompleteListener([cloud](blib::TrackEntry*) {
                finish();
                Helper::removeNextFrame(cloud);
            });
            cloud->setAnimation(0, "close", false);
            return;
        }
        // Without the cloud the level still waits for the transition's end: give it one frame to open.
        blib::Node* later = blib::Node::create();
        Helper::getNotificationNode()->addChild(later);
        later->runAction(blib::Sequence::create(
            {blib::DelayTime::create(0.1f), blib::CallFunc::create(finish), blib::RemoveSelf::create()}));
    }, &s_owner);
}
}  // namespace

bool BattleEntry::hasStage(unsigned id) {
    if (id == 0 || id >= s_stageProtos.size() || s_stageProtos[id].id == 0) return false;
    for (const STAGE_POINT_PROTO& p : s_pointProtos)
        if (p.stageId == id) return true;
    return false;
}

bool BattleEntry::isPlayable(unsigned id) {
    return id <= 0xFFFF && Stage::isPlayable(static_cast<uint16_t>(id));
}

void BattleEntry::start(unsigned id, std::function<void()> afterLevel) {
    auto* director = blib::Director::getInstance();
    // The home map preloads the level while it builds itself; without it the entry does.
    Battle::load();
    blib::Scene* base = blib::Scene::create();
    base->setSceneName("entry");
    if (afterLevel) {
        // The first entry is the plain scene's own; the next one comes when the level above it has gone.
        auto entries = std::make_shared<int>(0);
        base->setOnEnterTransitionDidFinishCallback([entries, afterLevel] {
            if (++*entries == 2) afterLevel();
        });
    }
    director->replaceScene(base);

    Helper::enterNotificationNode();
    const blib::Size win = director->getWinSize();
    blib::SkeletonAnimation* cloud = Helper::addSpine("e_cloud.json", "e_cloud.atlas", nullptr);
    blib::Node* note = Helper::getNotificationNode();
    if (!cloud) {
        Helper::callNextFrameUnder(note, [id] { buildAndPush(id, nullptr); });
        return;
    }
    cloud->setName("cloudSpine");
    cloud->setPosition(blib::Vec2(win.width / 2, win.height / 2));
    cloud->setTimeScale(1);
    note->addChild(cloud, -1);
    // Called once: the close animation gets its own listener when the board is ready.
    cloud->setCompleteListener([id, cloud](blib::TrackEntry*) { buildAndPush(id, cloud); });
    cloud->setAnimation(0, "open", false);
}
