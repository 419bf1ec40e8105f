#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

// A headless director with a running scene and the page registry; records events 1 to 4.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        director = blib::Director::getInstance();
        director->setView(&view);
        director->setDesignResolutionSize(640, 960);
        scene = blib::Scene::create();
        director->runWithScene(scene);
        frame();
        Pages::create_instance();
        pages = Pages::getInstance();
        for (int id = 1; id <= 4; ++id)
            Helper::regEventListener(id, [this, id](blib::EventCustom* e) {
                events.push_back(std::to_string(id) + ":" + std::to_string(eventValue(e->getUserData())));
            }, this);
    }
    void TearDown() override {
        Helper::unregEventListener(this, 0);
        Pages::destory_instance();
        blib::Director::destroyInstance();
        blib::Clock::reset();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(1.0 / 60.0);
    }

    blib::NullView view{{640, 960}};
    blib::Director* director = nullptr;
    blib::Scene* scene = nullptr;
    Pages* pages = nullptr;
    std::vector<std::string> events;
};

// A page of a given tag, as every page class is: default-constructible, registers itself in init().
template <PAGE_TAG Tag>
class TestPage : public blib::Layer {
public:
    bool init() override {
        if (!blib::Layer::init()) return false;
        Pages::getInstance()->reg(Tag, this);
        ++s_created;
        return true;
    }
    static int s_created;
};
template <PAGE_TAG Tag>
int TestPage<Tag>::s_created = 0;
