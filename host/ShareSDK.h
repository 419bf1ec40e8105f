#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

// The sharing kit's native interface, as the game calls it. On desktop the share panel is the game's own
// chooser page listing the two WeChat targets and cancel (headless: a scripted outcome), every share is appended to
// "shares.jsonl" in the writable folder, and toasts show through the handler the game installs.
namespace cn::sharesdk {

using C2DXDictionary = std::map<std::string, std::string>;

enum C2DXResponseState {
    C2DXResponseStateBegin = 0,
    C2DXResponseStateSuccess = 1,
    C2DXResponseStateFail = 2,
    C2DXResponseStateCancel = 3,
};

enum C2DXPlatType {
    C2DXPlatTypeAny = 0,
    C2DXPlatTypeWeixiSession = 22,   // WeChat chat
    C2DXPlatTypeWeixiTimeline = 23,  // WeChat timeline
};

using C2DXShareResultEvent = void (*)(C2DXResponseState state, C2DXPlatType platType, C2DXDictionary* userInfo,
                                      C2DXDictionary* error);

class C2DXShareSDK final {
public:
    static void open(const char* appKey, bool useAppTrusteeship);
    static void setPlatformConfig(int platType, const C2DXDictionary& config);
    // platTypes null: every configured platform. The callback runs once, on the main thread, after the
    // player chose (on desktop: on the next frame).
    static void showShareMenu(const std::vector<int>* platTypes, const C2DXDictionary& content, float x, float y,
                              int arrowDirection, C2DXShareResultEvent callback);
    static void toast(const char* text);
};

}  // namespace cn::sharesdk

namespace blib::host {

// Test and desktop controls of the sharing stand-in.
class ShareKitDesktop final {
public:
    // Headless runs answer the panel with this outcome (default: success on WeChat chat).
    static void setScriptedOutcome(cn::sharesdk::C2DXResponseState state, cn::sharesdk::C2DXPlatType platform);
    // The game's chooser page: shows the targets and calls `chosen` once with 0 (chat), 1 (timeline) or -1
    // (cancel). With none installed a share in a window is cancelled, never taken as done.
    using Chooser = std::function<void(std::function<void(int choice)> chosen)>;
    static void setChooser(Chooser chooser);
    static void setToastHandler(std::function<void(const std::string&)> handler);
    static bool isOpen();
    static const std::map<int, cn::sharesdk::C2DXDictionary>& platformConfigs();
};

}  // namespace blib::host
