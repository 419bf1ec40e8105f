/*
 * Calls the Analytics methods one by one and compares what each leaves in AnalyticsLog with the
 * expected JSON text. A table pairs each call with the full list of events it should send. The log
 * is shared by the whole process, so it is cleared before the table runs and after every case. The
 * time is taken out of each event first, since it differs from run to run.
 */
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <functional>
#include <string>
#include <vector>

#include "game/services/Analytics.h"
#include "host/AnalyticsLog.h"
#include "host/HostApp.h"
#include "tests/support/TempDir.h"

namespace {
// What the service was sent, each event as its JSON text without the time it was sent at.
std::vector<std::string> sentSince(size_t first) {
    // `first` is the length of the log before the call under test, so only events added since then
    // are returned.
    std::vector<std::string> out;
    const auto& recent = blib::host::AnalyticsLog::recent();
    for (size_t i = first; i < recent.size(); ++i) {
        cJSON* j = cJSON_Parse(recent[i].c_str());
        cJSON_DeleteItemFromObjectCaseSensitive(j, "time");
        char* text = cJSON_PrintUnformatted(j);
        // If an entry isn't valid JSON, cJSON gives null for the text. The raw entry is returned
        // with a prefix instead, so the comparison fails and shows what was logged.
        out.emplace_back(text ? text : "unparsable: " + recent[i]);
        cJSON_free(text);
        cJSON_Delete(j);
    }
    return out;
}

// `sent` must list every event of the call in order. An empty list states that the call sends
// nothing, as for attachJavaVM.
struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> sent;
};

// `params` is inserted as it is, so it has to be a complete JSON object already. When it is empty
// the key is left out altogether, not sent as an empty object.
std::string event(const std::string& name, const std::string& params = "") {
    return R"({"call":"onEvent","event":")" + name + '"' + (params.empty() ? "" : R"(,"params":)" + params) + "}";
}
}  // namespace

// The names, keys and value texts are what the reports collected so far are keyed by: a change here is a
// change of the analytics stream, not a refactoring.
TEST(Analytics, EachEventSendsItsNameAndParameters) {
    const blib::test::TempWritableDir dir("analytics");
    blib::host::AnalyticsLog::clearRecent();
    // Values are compared with their JSON type: mission and stage numbers are sent as strings,
    // prices and item counts as numbers. The seven stageStarted calls share one case because only
    // five events are expected from them.
    const std::vector<Case> cases = {
        {"attachJavaVM", [] { Analytics::attachJavaVM(nullptr); }, {}},
        {"launched", [] { Analytics::launched(); },
         {R"({"call":"setAccount","account":")" + blib::host::HostApp::getDeviceId() + "\"}"}},
        {"levelBegun", [] { Analytics::levelBegun(12); }, {R"({"call":"missionBegin","mission":"12"})"}},
        {"levelWon", [] { Analytics::levelWon(7); }, {R"({"call":"missionCompleted","mission":"7"})"}},
        {"levelLost", [] { Analytics::levelLost(40); }, {R"({"call":"missionFailed","mission":"40"})"}},
        {"itemBought", [] { Analytics::itemBought("Bomb", 250); },
         {R"({"call":"itemPurchase","item":"Bomb","number":1,"price":250})"}},
        {"continueBought", [] { Analytics::continueBought(100); },
         {R"({"call":"itemPurchase","item":"continue_to_battle","number":1,"price":100})"}},
        {"itemUsed", [] { Analytics::itemUsed("Line"); }, {R"({"call":"itemUse","item":"Line","number":1})"}},
        {"startSceneShown", [] { Analytics::startSceneShown(); }, {event("start_scene")}},
        {"firstStageClicked", [] { Analytics::firstStageClicked(); }, {event("frist_stage_btn")}},
        {"shopClicked", [] { Analytics::shopClicked(); }, {event("shop_btn")}},
        {"signInClicked", [] { Analytics::signInClicked(); }, {event("sign_btn")}},
        {"signInCollected", [] { Analytics::signInCollected(); }, {event("sign")}},
        {"stageStarted 0 to 6",
         [] {
             for (int stage = 0; stage <= 6; ++stage) Analytics::stageStarted(stage);
         },
         {event("frist_start_btn"), event("second_start_btn"), event("third_start_btn"), event("fourth_start_btn"),
          event("fifth_start_btn")}},
        {"itemBoughtForStage", [] { Analytics::itemBoughtForStage("Ultra", 3); },
         {event("use_item_stage", R"({"item_name":"Ultra","stage_id":"3"})")}},
        {"itemUsedInLevel", [] { Analytics::itemUsedInLevel("Through", 112); },
         {event("use_item_entry", R"({"item_name":"Through","stage_id":"112"})")}},
        {"itemUnlocked", [] { Analytics::itemUnlocked("Cover"); }, {event("unlock_item", R"({"item_name":"Cover"})")}},
        {"singleItemBought", [] { Analytics::singleItemBought(4, 9); },
         {event("buy_item_entry", R"({"item_id":"4","stage_id":"9"})")}},
        {"winReplayed", [] { Analytics::winReplayed(); }, {event("replay")}},
    };
    for (const Case& c : cases) {
        const size_t before = blib::host::AnalyticsLog::recent().size();
        c.call();
        // Comparing whole vectors also catches an event sent twice or in the wrong order.
        EXPECT_EQ(sentSince(before), c.sent) << c.what;
        blib::host::AnalyticsLog::clearRecent();
    }
}
