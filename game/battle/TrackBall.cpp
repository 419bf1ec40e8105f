/*
 * Builds one dot of the aim line; create() hands it back autoreleased, so the caller has to add it
 * to a parent or retain it.
 */
#include "game/battle/TrackBall.h"

#include "engine/render/SpriteFrameCache.h"

TrackBall* TrackBall::create(const std::string& frame, TRACKBALL_SIZE size) {
    auto* dot = new TrackBall();
    if (blib::SpriteFrame* f = blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame))
        dot->setSpriteFrame(f);
    dot->setAnchorPoint({0.5f, 0.5f});
    dot->setScale(size == TRACKBALL_SMALL ? 0.7f : 1.0f);
    dot->setCascadeOpacityEnabled(true);
    dot->setLocalZOrder(1);
    dot->autorelease();
    return dot;
}
