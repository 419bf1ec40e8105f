/*
 * Builds sprites from image files, cached frame names, frames or textures, and draws the current
 * frame as one quad. The factories end in setSpriteFrame(), which stores the frame and sizes the
 * node from it; a bare texture is first wrapped in a frame covering all of it. draw() then asks
 * that frame for its place in the node and its texture coordinates.
 */
#include "engine/render/Sprite.h"

#include <utility>

#include "engine/core/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace blib {

Sprite::Sprite() { m_anchorPoint = {0.5f, 0.5f}; }

Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->init();
    s->autorelease();
    return s;
}

Sprite* Sprite::create(const std::string& imageFile) {
    Texture2D* t = TextureCache::getInstance()->addImage(imageFile);
    return t ? createWithTexture(t) : nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    Sprite* s = create();
    s->setSpriteFrame(frame);
    return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    Sprite* s = create();
    s->setTexture(texture);
    return s;
}

// Null takes the picture away but leaves the content size as it was; draw() then skips the sprite.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    m_frame = frame;
    if (frame) setContentSize(frame->getOriginalSize());
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!f) return false;
    setSpriteFrame(f);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) return;
    // Going through the virtual setSpriteFrame() lets a subclass that overrides it see texture
    // changes too.
    setSpriteFrame(SpriteFrame::create(texture, Rect(Vec2(), texture->getContentSize())));
}

bool Sprite::setTexture(const std::string& imageFile) {
    Texture2D* t = TextureCache::getInstance()->addImage(imageFile);
    if (!t) return false;
    setTexture(t);
    return true;
}

void Sprite::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || !m_frame || m_displayedOpacity == 0) return;
    Rect q = m_frame->getTrimmedRectInContent();
    Vec2 uv[4];
    m_frame->texCoords(Rect(Vec2(), q.size), uv);
    const Size& cs = m_contentSize;
    // Trimmed pictures must be mirrored about the whole content box, not about their own middle:
    // with a content width of 100, a quad from x 10 to 40 moves to 60 to 90. Swapping the left and
    // right texture coordinates then mirrors the image inside it.
    if (m_flipX) {
        q.origin.x = cs.width - q.getMaxX();
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (m_flipY) {
        q.origin.y = cs.height - q.getMaxY();
        std::swap(uv[0], uv[3]);
        std::swap(uv[1], uv[2]);
    }
    // Corner order must match uv: bottom-left, bottom-right, top-right, top-left.
    const Vec2 corners[4] = {world.apply({q.getMinX(), q.getMinY()}), world.apply({q.getMaxX(), q.getMinY()}),
                             world.apply({q.getMaxX(), q.getMaxY()}), world.apply({q.getMinX(), q.getMaxY()})};
    r->drawQuad(m_frame->getTexture(), m_greyed, m_blend, corners, uv, vertexColor());
}

}  // namespace blib
