#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"
#include "tests/support/TestWorld.h"

// A headless director with a running scene and the page registry; records events 1 to 4.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { startWorld(); }
    void TearDown() override { endWorld(); }
    // For a table of cases that each need a world of their own.
    void freshWorld() {
        endWorld();
        startWorld();
    }
    void startWorld() {
        world.emplace();
        director = world->director;
        scene = world->scene;
        Pages::create_instance();
        pages = Pages::getInstance();
        for (int id = 1; id <= 4; ++id)
            Helper::regEventListener(id, [this, id](blib::EventCustom* e) {
                events.push_back(std::to_string(id) + ":" + std::to_string(eventValue(e->getUserData())));
            }, this);
    }
    void endWorld() {
        Helper::unregEventListener(this, 0);
        Pages::destory_instance();
        world.reset();
        events.clear();
    }
    void frame(int n = 1) { world->frame(n); }

    std::optional<blib::test::World> world;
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
