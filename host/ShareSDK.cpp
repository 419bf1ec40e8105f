/*
 * Stands in for a share panel: showShareMenu obtains an outcome, logs it and then reports it to
 * the game's callback through the scheduler. The outcome is the scripted one in a headless run,
 * the chooser's answer in a window, and a cancel when no chooser is installed. Both classes work
 * on one shared KitState, so a chooser or toast handler has to be installed before the call that
 * is meant to use it.
 */
#include "host/ShareSDK.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"

namespace {
using namespace cn::sharesdk;

struct KitState {
    bool open = false;
    std::map<int, C2DXDictionary> configs;
    C2DXResponseState scriptedState = C2DXResponseStateSuccess;
    C2DXPlatType scriptedPlatform = C2DXPlatTypeWeixiSession;
    std::function<void(const std::string&)> toast;
    blib::host::ShareKitDesktop::Chooser chooser;
};

KitState& kit() {
    static KitState s;
    return s;
}

void appendShare(const C2DXDictionary& content, C2DXResponseState state, C2DXPlatType platform) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> j(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddNumberToObject(j.get(), "time", static_cast<double>(blib::Clock::deviceSeconds()));
    cJSON_AddNumberToObject(j.get(), "platform", platform);
    cJSON_AddNumberToObject(j.get(), "state", state);
    cJSON* c = cJSON_AddObjectToObject(j.get(), "content");
    for (const auto& [k, v] : content) cJSON_AddStringToObject(c, k.c_str(), v.c_str());
    // Unformatted output has no line breaks, and those inside strings are escaped, so each share
    // takes exactly one line of the log.
    char* text = cJSON_PrintUnformatted(j.get());
    const std::string& dir = blib::FileUtils::getInstance()->getWritablePath();
    if (text && !dir.empty())
        if (FILE* f = std::fopen((dir + "shares.jsonl").c_str(), "a")) {
            std::fputs(text, f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    cJSON_free(text);
}
}  // namespace

namespace cn::sharesdk {

// A null or empty key leaves the kit closed, and also closes one that was open.
void C2DXShareSDK::open(const char* appKey, bool) { kit().open = appKey && *appKey; }

void C2DXShareSDK::setPlatformConfig(int platType, const C2DXDictionary& config) { kit().configs[platType] = config; }

void C2DXShareSDK::showShareMenu(const std::vector<int>*, const C2DXDictionary& content, float, float, int,
                                 C2DXShareResultEvent callback) {
    // Holds its own copies of `content` and `callback`, because the chooser may answer after
    // showShareMenu has returned and the caller's dictionary is gone.
    auto finish = [content, callback](C2DXResponseState state, C2DXPlatType platform) {
        // Looked up when the answer arrives, not when the panel opens. With the kit closed, even a
        // cancel or a scripted success is logged and reported as a failure.
        if (!kit().open) state = C2DXResponseStateFail;
        appendShare(content, state, platform);
        if (!callback) return;
        // The kit answers later, never inside the call that opened the panel.
        blib::Director::getInstance()->getScheduler()->performInMainThread([=] {
            // Both dictionaries are empty and live only for the length of the callback, which must
            // not keep the pointers.
            C2DXDictionary info, error;
            callback(state, platform, &info, &error);
        });
    };
    if (blib::Director::getInstance()->isHeadless()) {
        finish(kit().scriptedState, kit().scriptedPlatform);
        return;
    }
    if (!kit().chooser) {
        finish(C2DXResponseStateCancel, C2DXPlatTypeAny);
        return;
    }
    kit().chooser([finish](int choice) {
        // Any number other than 0 and 1 counts as a cancel, not just -1.
        if (choice == 0 || choice == 1)
            finish(C2DXResponseStateSuccess, choice == 0 ? C2DXPlatTypeWeixiSession : C2DXPlatTypeWeixiTimeline);
        else
            finish(C2DXResponseStateCancel, C2DXPlatTypeAny);
    });
}

void C2DXShareSDK::toast(const char* text) {
    // Without a handler the text goes to stderr, and a null text is shown as an empty one.
    if (kit().toast)
        kit().toast(text ? text : "");
    else
        std::fprintf(stderr, "toast: %s\n", text ? text : "");
}

}  // namespace cn::sharesdk

namespace blib::host {

void ShareKitDesktop::setScriptedOutcome(C2DXResponseState state, C2DXPlatType platform) {
    kit().scriptedState = state;
    kit().scriptedPlatform = platform;
}

void ShareKitDesktop::setToastHandler(std::function<void(const std::string&)> handler) {
    kit().toast = std::move(handler);
}

void ShareKitDesktop::setChooser(Chooser chooser) { kit().chooser = std::move(chooser); }

bool ShareKitDesktop::isOpen() { return kit().open; }

const std::map<int, C2DXDictionary>& ShareKitDesktop::platformConfigs() { return kit().configs; }

}  // namespace blib::host
