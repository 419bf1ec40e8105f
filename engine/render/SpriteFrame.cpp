/*
 * Describes a picture's region on a texture and converts between its trimmed rectangle, its
 * untrimmed box and texture coordinates.
 */
#include "engine/render/SpriteFrame.h"

namespace blib {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset,
                                 Size originalSize) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->m_texture = texture;
    f->m_rect = rect;
    f->m_rotated = rotated;
    f->m_offset = offset;
    // Unless both source dimensions are positive, the picture counts as untrimmed and its own
    // rectangle gives the size.
    f->m_originalSize = (originalSize.width > 0 && originalSize.height > 0) ? originalSize : rect.size;
    f->autorelease();
    return f;
}

Rect SpriteFrame::getTrimmedRectInContent() const {
    // Centres the trimmed rectangle, then shifts it by the offset: 60x40 inside 100x80 with offset
    // (5, -10) starts at (20 + 5, 20 - 10) = (25, 10).
    return Rect((m_originalSize.width - m_rect.size.width) / 2 + m_offset.x,
                (m_originalSize.height - m_rect.size.height) / 2 + m_offset.y, m_rect.size.width,
                m_rect.size.height);
}

void SpriteFrame::texCoords(const Rect& sub, Vec2 out[4]) const {
    const float tw = static_cast<float>(m_texture->getPixelsWide());
    const float th = static_cast<float>(m_texture->getPixelsHigh());
    const Vec2 local[4] = {{sub.getMinX(), sub.getMinY()},
                           {sub.getMaxX(), sub.getMinY()},
                           {sub.getMaxX(), sub.getMaxY()},
                           {sub.getMinX(), sub.getMaxY()}};
    for (int i = 0; i < 4; ++i) {
        float tx, ty;
        if (m_rotated) {
            // Turned 90° clockwise in the texture: the picture's left edge lies along the region's top.
            tx = m_rect.origin.x + local[i].y;
            // Width and height trade places in the texture: a 30x20 picture at (100, 50) covers x
            // 100 to 120 and y 50 to 80.
            ty = m_rect.origin.y + local[i].x;
        } else {
            tx = m_rect.origin.x + local[i].x;
            // Texture rows count downwards while local y counts up, hence the flip: for height 20
            // at y 50, the picture's bottom is row 70 and its top row 50.
            ty = m_rect.origin.y + (m_rect.size.height - local[i].y);
        }
        out[i] = {tx / tw, ty / th};
    }
}

}  // namespace blib
