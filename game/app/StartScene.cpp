#include "game/app/StartScene.h"

#include "engine/core/Scene.h"

blib::Scene* Start::scene() {
    auto* s = blib::Scene::create();
    s->setSceneName("start");
    // Opening the start page (Pages::open<Start>(PAGE_START)) on every entering joins here with the page.
    return s;
}
