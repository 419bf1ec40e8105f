#include "host/SFGameNativeInterface.h"

#include <memory>

#include "engine/platform/MessageBox.h"
#include "host/HostApp.h"
#include "host/Settings.h"

namespace {
std::unique_ptr<SFNativeGameExitCallBack>& exitCallback() {
    static std::unique_ptr<SFNativeGameExitCallBack> cb;
    return cb;
}
}  // namespace

bool SFGameNativeInterface::isMusicEnabled() { return blib::host::Settings::current().musicEnabled; }

bool SFGameNativeInterface::viewMoreGames() {
    const std::string& url = blib::host::Settings::current().moreGamesUrl;
    return !url.empty() && blib::host::HostApp::openUrl(url);
}

void SFGameNativeInterface::setSFGameExitCallBack(SFNativeGameExitCallBack* callback) {
    exitCallback().reset(callback);
}

void SFGameNativeInterface::onExit() {
    const int answer = blib::MessageBox::ask("Quit blib", "Do you really want to quit?", {"Quit", "Keep playing"});
    // The callback may register a new one while it runs: keep it alive through the call.
    std::unique_ptr<SFNativeGameExitCallBack> cb = std::move(exitCallback());
    if (cb) cb->onGameExit(answer == 0);
    if (!exitCallback()) exitCallback() = std::move(cb);
}
