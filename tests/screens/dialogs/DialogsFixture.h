#pragma once
#include "engine/audio/AudioEngine.h"
#include "engine/platform/HttpClient.h"
#include "game/progress/Net.h"
#include "tests/screens/ScreenFixture.h"

// The screen fixture with the network and the sound running as the game's main loop runs them.
class DialogsFixture : public ScreenFixture {
protected:
    void setUpServices() override {
        Net::_netType = 1;
        // As the game's main loop does: replies reach the game once per frame, and in a headless run
        // each frame waits for the replies in flight.
        blib::HttpClient::getInstance()->setWaitForReplies(true);
        director->getScheduler()->scheduleUpdate(&httpReplies, blib::Scheduler::PRIORITY_SYSTEM + 2, false,
                                                 [](float) { blib::HttpClient::getInstance()->dispatchCompleted(); });
        Pages::loadingCount = 0;
        ASSERT_TRUE(blib::AudioEngine::init(true));
        director->getScheduler()->scheduleUpdate(&audioClock, blib::Scheduler::PRIORITY_SYSTEM + 1, false,
                                                 [](float dt) { blib::AudioEngine::update(dt); });
    }
    void tearDownServices() override {
        blib::HttpClient::destroyInstance();
        blib::AudioEngine::end();
    }

    int httpReplies = 0;
    int audioClock = 0;
};
