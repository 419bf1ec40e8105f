/*
 * Wraps one child sprite in a touchable node and, whenever a picture loads, resizes the node to
 * the sprite and centres the sprite in it.
 */
#include "engine/widgets/ImageView.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace blib {

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    auto* v = new ImageView();
    v->init();
    v->autorelease();
    v->setCascadeColorEnabled(true);
    v->setCascadeOpacityEnabled(true);
    v->m_image = Sprite::create();
    v->addChild(v->m_image, -1);
    if (!name.empty()) v->loadTexture(name, type);
    return v;
}

void ImageView::loadTexture(const std::string& name, TextureResType type) {
    bool ok = type == TextureResType::PLIST ? m_image->setSpriteFrame(name) : m_image->setTexture(name);
    // A failed load leaves early, so the view keeps its size and the sprite its position.
    if (!ok) return;
    setContentSize(m_image->getContentSize());
    m_image->setPosition(m_contentSize.width / 2, m_contentSize.height / 2);
}

}  // namespace blib
