#pragma once
#include <string>

#include "engine/render/Sprite.h"

namespace blib {

// A nine-slice picture: the corners keep their size, the edges stretch along one axis and the centre
// along both, to fill the content size (the preferred size). Cap insets are the centre rectangle in the
// frame's own pixels, x from the left and y from the top, as in the picture; an empty rectangle means
// the middle third. Corners shrink proportionally when the size is smaller than the two caps. Frames for
// nine-slices are expected untrimmed.
class Scale9Sprite : public Sprite {
public:
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets = {});
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = {});
    static Scale9Sprite* create(const std::string& imageFile, const Rect& capInsets = {});

    void setCapInsets(const Rect& insets) { m_insets = insets; }
    const Rect& getCapInsets() const { return m_insets; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return m_contentSize; }
    Size getOriginalSize() const { return m_frame ? m_frame->getRect().size : Size(); }
    // A new frame keeps the preferred size.
    void setSpriteFrame(SpriteFrame* frame) override;

    void draw(Renderer* renderer, const AffineTransform& world) override;

protected:
    Scale9Sprite() = default;
    Rect m_insets;
};

}  // namespace blib
