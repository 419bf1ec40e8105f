#pragma once
#include <map>
#include <string>

// The analytics service's native interface, as the game calls it. Every call is fire-and-forget: a
// failing or absent service changes nothing in the game. On desktop each call becomes one JSON line in
// "analytics.jsonl" in the writable folder.

using EventParamMap = std::map<std::string, std::string>;

class TDCCTalkingDataGA final {
public:
    static const char* getDeviceId();
    static void onEvent(const char* eventId, const EventParamMap* params = nullptr);
};

class TDCCAccount final {
public:
    static TDCCAccount* setAccount(const char* accountId);
};

class TDCCMission final {
public:
    static void onBegin(const char* missionId);
    static void onCompleted(const char* missionId);
    static void onFailed(const char* missionId, const char* failedCause);
};

class TDCCItem final {
public:
    static void onPurchase(const char* item, int number, double price);
    static void onUse(const char* item, int number);
};

// The phone build hands the Java VM to the service when the native library starts; nothing to do here.
class TDGAJniHelper final {
public:
    static void setJavaVM(void* vm);
};
