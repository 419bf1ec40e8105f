/*
 * Passes play events to the TalkingData SDK by three routes: mission calls for a level's begin,
 * win and loss, item calls for purchases and uses, and named custom events, some with parameters,
 * for the rest. Nothing is stored or filtered for repeats here, so a caller that reports twice
 * sends two events.
 */
#include "game/services/Analytics.h"

#include <string>

#include "host/TalkingData.h"

namespace {
void event(const char* name) { TDCCTalkingDataGA::onEvent(name); }

// The brace lists below build the map as a temporary, so the address handed on is valid only
// during this call.
void event(const char* name, const EventParamMap& params) { TDCCTalkingDataGA::onEvent(name, &params); }
}  // namespace

void Analytics::attachJavaVM(void* vm) { TDGAJniHelper::setJavaVM(vm); }

void Analytics::launched() { TDCCAccount::setAccount(TDCCTalkingDataGA::getDeviceId()); }

// Begin, win and loss write the stage id as the same decimal text, so all three name the same
// mission.
void Analytics::levelBegun(unsigned stageId) { TDCCMission::onBegin(std::to_string(stageId).c_str()); }

void Analytics::levelWon(unsigned stageId) { TDCCMission::onCompleted(std::to_string(stageId).c_str()); }

void Analytics::levelLost(unsigned stageId) { TDCCMission::onFailed(std::to_string(stageId).c_str(), nullptr); }

void Analytics::itemBought(const char* item, double price) { TDCCItem::onPurchase(item, 1, price); }

// Recorded as an item purchase under a fixed name, next to the real items.
void Analytics::continueBought(double price) { TDCCItem::onPurchase("continue_to_battle", 1, price); }

void Analytics::itemUsed(const char* item) { TDCCItem::onUse(item, 1); }

void Analytics::startSceneShown() { event("start_scene"); }

void Analytics::firstStageClicked() { event("frist_stage_btn"); }

void Analytics::shopClicked() { event("shop_btn"); }

void Analytics::signInClicked() { event("sign_btn"); }

void Analytics::signInCollected() { event("sign"); }

void Analytics::stageStarted(int stageId) {
    static const char* const kEvents[] = {"frist_start_btn", "second_start_btn", "third_start_btn",
                                          "fourth_start_btn", "fifth_start_btn"};
    // The range check guards the index: stage 1 sends kEvents[0], stage 5 kEvents[4], while 0 or 6
    // sends nothing.
    if (stageId >= 1 && stageId <= 5) event(kEvents[stageId - 1]);
}

void Analytics::itemBoughtForStage(const char* item, int stageId) {
    event("use_item_stage", {{"item_name", item}, {"stage_id", std::to_string(stageId)}});
}

void Analytics::itemUsedInLevel(const char* item, int stageId) {
    event("use_item_entry", {{"item_name", item}, {"stage_id", std::to_string(stageId)}});
}

void Analytics::itemUnlocked(const char* item) { event("unlock_item", {{"item_name", item}}); }

void Analytics::singleItemBought(int item, int stageId) {
    event("buy_item_entry", {{"item_id", std::to_string(item)}, {"stage_id", std::to_string(stageId)}});
}

void Analytics::winReplayed() { event("replay"); }
