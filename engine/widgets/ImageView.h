#pragma once
#include <string>

#include "engine/render/Sprite.h"
#include "engine/widgets/Widget.h"

namespace blib {

// A picture that can take touches (off until setTouchEnabled(true)).
class ImageView : public Widget {
public:
    static ImageView* create(const std::string& name = "", TextureResType type = TextureResType::PLIST);
    void loadTexture(const std::string& name, TextureResType type = TextureResType::PLIST);
    Sprite* getVirtualRenderer() const { return m_image; }

protected:
    ImageView() = default;
    Sprite* m_image = nullptr;  // a child
};

}  // namespace blib
