/*
 * Builds widgets that have a size and a click callback but no picture; a frame serves only to
 * supply its original size.
 */
#include "engine/widgets/MenuItem.h"

#include "engine/render/SpriteFrameCache.h"

namespace blib {

MenuItem* MenuItem::create(const Size& size, ClickCallback onClick) {
    auto* m = new MenuItem();
    m->init();
    m->autorelease();
    m->setContentSize(size);
    m->addClickEventListener(std::move(onClick));
    // Widgets start with touch off, so without this the item would get no clicks.
    m->setTouchEnabled(true);
    return m;
}

MenuItem* MenuItem::createWithFrame(const std::string& frameName, ClickCallback onClick) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    return f ? create(f->getOriginalSize(), std::move(onClick)) : nullptr;
}

}  // namespace blib
