/*
 * Builds a scene with two stacked touch layers and a moving node, and reports on them through the
 * "probe" dump. init() makes the layers and the node, onEnter() starts the move and registers the
 * dump, and onExit() withdraws it. The dump reads the live members, so it can be taken at any
 * moment in between.
 */
#include "game/app/ProbeScene.h"

#include <cjson/cJSON.h>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "game/app/Dump.h"

ProbeScene* ProbeScene::create() {
    auto* s = new ProbeScene();
    s->init();
    s->autorelease();
    return s;
}

bool ProbeScene::init() {
    blib::Scene::init();
    setSceneName("probe");
    auto* events = blib::Director::getInstance()->getEventDispatcher();
    // The two listeners accept every touch and differ only in z and counter. When swallowing
    // works, one tap leaves front_taps at 1 and back_taps at 0.
    auto addLayer = [&](int z, int* counter) {
        auto* layer = blib::Layer::create();
        addChild(layer, z);
        auto* l = blib::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [](blib::Touch*, void*) { return true; };
        l->onTouchEnded = [counter](blib::Touch*, void*) { ++*counter; };
        events->addEventListenerWithSceneGraphPriority(l, layer);
    };
    addLayer(2, &m_frontTaps);
    addLayer(1, &m_backTaps);
    m_mover = blib::Node::create();
    addChild(m_mover);
    return true;
}

void ProbeScene::onEnter() {
    blib::Scene::onEnter();
    auto* director = blib::Director::getInstance();
    // Entering happens at the start of the next frame to be counted.
    m_moveStartFrame = static_cast<long long>(director->getTotalFrames()) + 1;
    // Back to the origin, so that each entry covers the same 300 units.
    m_mover->setPosition(0, 0);
    m_mover->runAction(blib::Sequence::create({
        blib::MoveTo::create(0.5f, {300, 0}),
        blib::CallFunc::create([this, director] {
            // The frame being drawn: frames done so far plus this one.
            m_moveEndFrame = static_cast<long long>(director->getTotalFrames()) + 1;
        }),
    }));
    Dump::setProvider("probe", [this] {
        cJSON* p = cJSON_CreateObject();
        cJSON_AddNumberToObject(p, "front_taps", m_frontTaps);
        cJSON_AddNumberToObject(p, "back_taps", m_backTaps);
        cJSON_AddNumberToObject(p, "move_start_frame", static_cast<double>(m_moveStartFrame));
        cJSON_AddNumberToObject(p, "move_end_frame", static_cast<double>(m_moveEndFrame));
        cJSON_AddNumberToObject(p, "mover_x", m_mover->getPositionX());
        return p;
    });
}

void ProbeScene::onExit() {
    // The provider captured a bare `this`, so it has to go before the scene can be freed.
    Dump::removeProvider("probe");
    blib::Scene::onExit();
}
