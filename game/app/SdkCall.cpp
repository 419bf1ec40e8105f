#include "game/app/SdkCall.h"

#include "game/app/PageQuitGame.h"
#include "game/progress/UserData.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "host/SFGameNativeInterface.h"

namespace {
// Holds the game's callable for the publisher's exit answer.
class EasyExitCallBack final : public SFNativeGameExitCallBack {
public:
    explicit EasyExitCallBack(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void onGameExit(bool exit) override {
        if (exit && m_fn) m_fn();
    }

private:
    std::function<void()> m_fn;
};
}  // namespace

void SdkCall::init() {
    UserData::getInstance()->setMusic(SFGameNativeInterface::isMusicEnabled() ? 1 : 0);
    // On desktop the publisher's exit confirmation is the game's own question on the start page.
    SFGameNativeInterface::setExitQuestion([](std::function<void(bool)> answer) {
        Pages* pages = Pages::getInstance();
        blib::Node* start = pages ? pages->getRegistered(PAGE_START) : nullptr;
        if (!PageQuitGame::askOn(start, answer)) answer(false);
    });
}

bool SdkCall::viewMoreGames() { return SFGameNativeInterface::viewMoreGames(); }

void SdkCall::exit(std::function<void()> onConfirmed) {
    SFGameNativeInterface::setSFGameExitCallBack(new EasyExitCallBack(std::move(onConfirmed)));
    SFGameNativeInterface::onExit();
}
