/*
 * Draws a sprite cut off at a percentage of its width, narrowing the quad and its texture
 * coordinates together so that the picture is cropped, not squeezed.
 */
#include "engine/widgets/LoadingBar.h"

#include <algorithm>

#include "engine/core/Renderer.h"

namespace blib {

LoadingBar* LoadingBar::create(const std::string& name, TextureResType type, float percent) {
    auto* b = new LoadingBar();
    b->init();
    b->autorelease();
    if (type == TextureResType::PLIST)
        b->setSpriteFrame(name);
    else
        b->setTexture(name);
    b->setPercent(percent);
    return b;
}

void LoadingBar::setPercent(float percent) { m_percent = std::clamp(percent, 0.0f, 100.0f); }

void LoadingBar::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || !m_frame || m_displayedOpacity == 0 || m_percent <= 0) return;
    const Rect q = m_frame->getTrimmedRectInContent();
    // Measured over the whole content width, not the trimmed picture: at 25 percent of a width of
    // 200 the edge is 50, so with LEFT a picture trimmed to start at x = 60 shows nothing yet.
    const float edge = m_contentSize.width * m_percent / 100;
    float x0 = q.getMinX(), x1 = q.getMaxX();
    if (m_direction == Direction::LEFT)
        x1 = std::min(x1, edge);
    else
        x0 = std::max(x0, m_contentSize.width - edge);
    if (x1 <= x0) return;
    Vec2 uv[4];
    // texCoords() gets the rectangle relative to the trimmed picture, hence the subtraction.
    m_frame->texCoords(Rect(x0 - q.getMinX(), 0, x1 - x0, q.size.height), uv);
    const Vec2 corners[4] = {world.apply({x0, q.getMinY()}), world.apply({x1, q.getMinY()}),
                             world.apply({x1, q.getMaxY()}), world.apply({x0, q.getMaxY()})};
    r->drawQuad(m_frame->getTexture(), m_greyed, m_blend, corners, uv, vertexColor());
}

}  // namespace blib
