#include "host/SFGameNativeInterface.h"

#include <memory>

#include "engine/core/Director.h"
#include "engine/platform/MessageBox.h"
#include "host/HostApp.h"
#include "host/Settings.h"

namespace {
std::unique_ptr<SFNativeGameExitCallBack>& exitCallback() {
    static std::unique_ptr<SFNativeGameExitCallBack> cb;
    return cb;
}

SFGameNativeInterface::ExitQuestion& exitQuestion() {
    static SFGameNativeInterface::ExitQuestion question;
    return question;
}

// The callback may register a new one while it runs: keep it alive through the call.
void deliver(std::shared_ptr<SFNativeGameExitCallBack> cb, bool yes) {
    if (cb) cb->onGameExit(yes);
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

void SFGameNativeInterface::setExitQuestion(ExitQuestion question) { exitQuestion() = std::move(question); }

void SFGameNativeInterface::onExit() {
    std::shared_ptr<SFNativeGameExitCallBack> cb(exitCallback().release());
    if (blib::Director::getInstance()->isHeadless()) {
        // Nothing is shown: the scripted answer stands in for the player's (button 0 is "Quit").
        deliver(cb, blib::MessageBox::ask("Quit blib", "Do you really want to quit?", {"Quit", "Keep playing"}) == 0);
        return;
    }
    if (!exitQuestion()) {
        deliver(cb, false);
        return;
    }
    exitQuestion()([cb](bool yes) { deliver(cb, yes); });
}
