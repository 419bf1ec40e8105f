/*
 * Builds a layer filled with one colour and draws it as a single quad. Each create call ends in
 * the sized one, which runs initWithColor before handing out an autoreleased object. draw then
 * works from the displayed colour and opacity, not from the Color4B given at creation.
 */
#include "engine/render/LayerColor.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"

namespace blib {

LayerColor* LayerColor::create() { return create(Color4B{0, 0, 0, 0}); }

LayerColor* LayerColor::create(const Color4B& color) {
    const Size s = Director::getInstance()->getVisibleSize();
    return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    l->initWithColor(color, width, height);
    l->autorelease();
    return l;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    setContentSize(Size(width, height));
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& world) {
    Renderer* r = renderer;
    if (!r || m_displayedOpacity == 0) return;
    const float w = m_contentSize.width, h = m_contentSize.height;
    // The corners go round the rectangle and are transformed one by one, so a rotated or skewed
    // layer still fills one quad.
    const Vec2 corners[4] = {world.apply({0, 0}), world.apply({w, 0}), world.apply({w, h}), world.apply({0, h})};
    r->fillQuad(corners, Color4B{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity});
}

}  // namespace blib
