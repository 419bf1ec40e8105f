/*
 * Builds a transparent layer over the visible area whose one listener claims each touch and runs
 * the given callback, if any, when the touch ends. The layer holds its own reference to the
 * listener, so the same one can be registered again after a clean-up.
 */
#include "game/ui/BlockLayer.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"

BlockLayer* BlockLayer::create(TouchEnded onTouchEnded) {
    auto* layer = new BlockLayer();
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    layer->initWithColor(blib::Color4B{0, 0, 0, 0}, win.width, win.height);
    layer->autorelease();
    auto* listener = blib::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](blib::Touch*, void*) { return true; };
    listener->onTouchEnded = [onTouchEnded = std::move(onTouchEnded)](blib::Touch*, void*) {
        if (onTouchEnded) onTouchEnded();
    };
    layer->m_listener = listener;
    layer->listen();
    return layer;
}

void BlockLayer::listen() {
    // Both create() and onEnter() come here; the check stops a second registration.
    if (!m_listener->isRegistered())
        blib::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            m_listener.get(), this);
}

void BlockLayer::onEnter() {
    blib::LayerColor::onEnter();
    listen();
}
