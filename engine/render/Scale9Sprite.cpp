/*
 * Draws a sprite frame as a grid of up to nine quads that fills the content size. The create
 * functions all end in createWithSpriteFrame, which starts the sprite at the frame's own size. On
 * each draw, split cuts both axes into cap, centre and cap, once in source units and once in
 * target units, and the loops pair the resulting cells.
 */
#include "engine/render/Scale9Sprite.h"

#include <algorithm>

#include "engine/core/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace blib {
namespace {
// Splits `total` source units into (first cap, centre, last cap) and maps them onto `target` units.
struct Split {
    float src[4];
    float dst[4];
};

// With total 30, capStart 10 and centre 10, a target of 100 gives src 0, 10, 20, 30 and dst 0, 10,
// 90, 100. A target of 10 is less than the two caps, so both are halved and dst is 0, 5, 5, 10,
// leaving no centre.
Split split(float total, float capStart, float centre, float target) {
    const float capEnd = std::max(0.0f, total - capStart - centre);
    float a = capStart, b = capEnd;
    if (a + b > target && a + b > 0) {
        const float k = target / (a + b);
        a *= k;
        b *= k;
    }
    return {{0, capStart, capStart + centre, total}, {0, a, std::max(a, target - b), target}};
}
}  // namespace

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    auto* s = new Scale9Sprite();
    s->init();
    s->autorelease();
    s->m_insets = capInsets;
    s->setSpriteFrame(frame);
    s->setContentSize(frame->getRect().size);
    return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName), capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& imageFile, const Rect& capInsets) {
    Texture2D* t = TextureCache::getInstance()->addImage(imageFile);
    if (!t) return nullptr;
    return createWithSpriteFrame(SpriteFrame::create(t, Rect(Vec2(), t->getContentSize())), capInsets);
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // The size must be saved before the base call, which may change it. A sprite that has no size
    // yet keeps what the base call leaves.
    const Size keep = m_contentSize;
    Sprite::setSpriteFrame(frame);
    if (keep.width > 0 || keep.height > 0) setContentSize(keep);
}

void Scale9Sprite::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || !m_frame || m_displayedOpacity == 0) return;
    const Size src = m_frame->getRect().size;
    Rect in = m_insets;
    // The middle third is used only when all four values are zero or less; a 30 by 30 frame then
    // gets a centre of 10 by 10 at (10, 10).
    if (in.size.width <= 0 && in.size.height <= 0 && in.origin.x <= 0 && in.origin.y <= 0)
        in = Rect(src.width / 3, src.height / 3, src.width / 3, src.height / 3);
    const Split xs = split(src.width, in.origin.x, in.size.width, m_contentSize.width);
    // Rows bottom-up: the bottom cap is what lies below the centre in the picture.
    const float bottomCap = std::max(0.0f, src.height - in.origin.y - in.size.height);
    // For a height of 30 with a centre 10 high starting 5 from the top, the bottom cap is 15 and
    // split works out the top cap as 5.
    const Split ys = split(src.height, bottomCap, in.size.height, m_contentSize.height);

    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    const Color4B color = vertexColor();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float dx0 = xs.dst[col], dx1 = xs.dst[col + 1], dy0 = ys.dst[row], dy1 = ys.dst[row + 1];
            if (dx1 <= dx0 || dy1 <= dy0) continue;
            const Rect sub(xs.src[col], ys.src[row], xs.src[col + 1] - xs.src[col], ys.src[row + 1] - ys.src[row]);
            if (sub.size.width <= 0 || sub.size.height <= 0) continue;
            Vec2 uv[4];
            m_frame->texCoords(sub, uv);
            // Vertex i pairs p[i] with uv[i], so both arrays must list the corners in the same
            // order.
            const Vec2 p[4] = {world.apply({dx0, dy0}), world.apply({dx1, dy0}), world.apply({dx1, dy1}),
                               world.apply({dx0, dy1})};
            Renderer::Vertex v[4];
            for (int i = 0; i < 4; ++i) v[i] = {p[i], color, uv[i]};
            r->drawTriangles(m_frame->getTexture(), m_greyed, m_blend, v, 4, kQuad, 6);
        }
    }
}

}  // namespace blib
