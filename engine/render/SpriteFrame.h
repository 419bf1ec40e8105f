#pragma once
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/render/Texture2D.h"

namespace blib {

// A picture on a texture: the rectangle it occupies (in texels, top-left origin; width and height are the
// picture's own, before any rotation), whether the packer stored it turned 90° clockwise, and, for a
// trimmed picture, its untrimmed size and the offset of the trimmed rectangle's centre from the
// untrimmed centre (y up).
class SpriteFrame final : public Ref {
public:
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated = false, Vec2 offset = {},
                               Size originalSize = {});

    Texture2D* getTexture() const { return m_texture.get(); }
    const Rect& getRect() const { return m_rect; }
    bool isRotated() const { return m_rotated; }
    Vec2 getOffset() const { return m_offset; }
    Size getOriginalSize() const { return m_originalSize; }

    // Where the trimmed rectangle sits inside the untrimmed one, in node units (origin bottom-left).
    Rect getTrimmedRectInContent() const;
    // Texture coordinates of the corners (bottom-left, bottom-right, top-right, top-left) of `sub`, a
    // rectangle in the trimmed picture's own units with origin at its bottom-left, y up.
    void texCoords(const Rect& sub, Vec2 out[4]) const;

private:
    SpriteFrame() = default;
    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
};

}  // namespace blib
