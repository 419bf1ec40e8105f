#pragma once
#include <initializer_list>
#include <string>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

// Sprite frames made in memory: a solid texture per frame, registered in the sprite-frame cache in place of
// any frame of that name (another test may have loaded the game's sheets).
inline blib::SpriteFrame* addTestFrame(const std::string& name, int w, int h) {
    auto* cache = blib::SpriteFrameCache::getInstance();
    blib::Texture2D* t = blib::Texture2D::createSolid(w, h, blib::Color4B{200, 120, 40, 255});
    blib::SpriteFrame* f =
        blib::SpriteFrame::create(t, blib::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    cache->addSpriteFrame(f, name);
    return f;
}

inline void addTestFrames(std::initializer_list<const char*> names, int w, int h) {
    for (const char* n : names) addTestFrame(n, w, h);
}
