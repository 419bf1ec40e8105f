/*
 * Turns analytics calls into lines of JSON. A reporting method gets an object from event(), which
 * sets the call name and the time, adds its own fields and passes it to send(), which prints it
 * and hands the text to AnalyticsLog::record. There the line joins a short in-memory list and is
 * appended to a file. The list is filled first, so it works without a writable folder too.
 */
#include "host/TalkingData.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>

#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "host/AnalyticsLog.h"
#include "host/HostApp.h"

namespace blib::host {
namespace {
std::vector<std::string>& recentList() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

void AnalyticsLog::record(const std::string& jsonLine) {
    auto& list = recentList();
    list.push_back(jsonLine);
    // One line comes in per call, so dropping the oldest one is enough to hold the list at kRecent
    // entries, oldest first.
    if (list.size() > kRecent) list.erase(list.begin());
    const std::string& dir = FileUtils::getInstance()->getWritablePath();
    if (dir.empty()) return;
    if (FILE* f = std::fopen((dir + "analytics.jsonl").c_str(), "a")) {
        std::fputs(jsonLine.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

// This is the live list, not a copy: a later record() or clearRecent() changes it and can
// invalidate references to its lines.
const std::vector<std::string>& AnalyticsLog::recent() { return recentList(); }
void AnalyticsLog::clearRecent() { recentList().clear(); }

}  // namespace blib::host

namespace {
using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

JsonPtr event(const char* call) {
    JsonPtr j(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(j.get(), "call", call);
    cJSON_AddNumberToObject(j.get(), "time", static_cast<double>(blib::Clock::deviceSeconds()));
    return j;
}

// Takes over the object and frees it on return. Printing unformatted keeps the event on one line,
// and an event that cannot be printed is dropped.
void send(JsonPtr j) {
    char* text = cJSON_PrintUnformatted(j.get());
    if (!text) return;
    blib::host::AnalyticsLog::record(text);
    cJSON_free(text);
}

// Lets a null id be logged as "", so that the field is still present in the line.
const char* orEmpty(const char* s) { return s ? s : ""; }
}  // namespace

const char* TDCCTalkingDataGA::getDeviceId() {
    // Static, so that the returned pointer outlives the call; it should be used or copied before
    // the next call assigns the string again.
    static std::string id;
    id = blib::host::HostApp::getDeviceId();
    return id.c_str();
}

void TDCCTalkingDataGA::onEvent(const char* eventId, const EventParamMap* params) {
    auto j = event("onEvent");
    cJSON_AddStringToObject(j.get(), "event", orEmpty(eventId));
    // With null `params` the line has no "params" field, while an empty map gives an empty object.
    if (params) {
        cJSON* p = cJSON_AddObjectToObject(j.get(), "params");
        for (const auto& [k, v] : *params) cJSON_AddStringToObject(p, k.c_str(), v.c_str());
    }
    send(std::move(j));
}

TDCCAccount* TDCCAccount::setAccount(const char* accountId) {
    auto j = event("setAccount");
    cJSON_AddStringToObject(j.get(), "account", orEmpty(accountId));
    send(std::move(j));
    // One object serves all accounts and holds no id; the account name goes only into the log
    // line.
    static TDCCAccount account;
    return &account;
}

void TDCCMission::onBegin(const char* missionId) {
    auto j = event("missionBegin");
    cJSON_AddStringToObject(j.get(), "mission", orEmpty(missionId));
    send(std::move(j));
}

void TDCCMission::onCompleted(const char* missionId) {
    auto j = event("missionCompleted");
    cJSON_AddStringToObject(j.get(), "mission", orEmpty(missionId));
    send(std::move(j));
}

void TDCCMission::onFailed(const char* missionId, const char* failedCause) {
    auto j = event("missionFailed");
    cJSON_AddStringToObject(j.get(), "mission", orEmpty(missionId));
    // Unlike the mission id, a null cause leaves its field out altogether.
    if (failedCause) cJSON_AddStringToObject(j.get(), "cause", failedCause);
    send(std::move(j));
}

void TDCCItem::onPurchase(const char* item, int number, double price) {
    auto j = event("itemPurchase");
    cJSON_AddStringToObject(j.get(), "item", orEmpty(item));
    cJSON_AddNumberToObject(j.get(), "number", number);
    cJSON_AddNumberToObject(j.get(), "price", price);
    send(std::move(j));
}

void TDCCItem::onUse(const char* item, int number) {
    auto j = event("itemUse");
    cJSON_AddStringToObject(j.get(), "item", orEmpty(item));
    cJSON_AddNumberToObject(j.get(), "number", number);
    send(std::move(j));
}

void TDGAJniHelper::setJavaVM(void*) {}
