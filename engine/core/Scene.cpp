/*
 * Builds the two screen-sized containers. create() gives the only reference to the autorelease
 * pool, so the caller must retain the result or add it to a parent to keep it.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace blib {

Scene* Scene::create() {
    auto* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer* Layer::create() {
    auto* l = new Layer();
    l->init();
    l->autorelease();
    return l;
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace blib
