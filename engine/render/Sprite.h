#pragma once
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TexturedNode.h"

namespace blib {

// A picture: a sprite frame drawn as one textured quad with the node's full transform, displayed colour
// and opacity. Its content size is the frame's untrimmed size. create() functions return null when the
// frame or image does not exist.
class Sprite : public TexturedNode {
public:
    static Sprite* create();  // no picture yet
    static Sprite* create(const std::string& imageFile);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture2D* texture);

    virtual void setSpriteFrame(SpriteFrame* frame);
    // False (and no change) when the cache has no frame of that name.
    bool setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    // The whole texture becomes the frame.
    void setTexture(Texture2D* texture);
    bool setTexture(const std::string& imageFile);
    Texture2D* getTexture() const { return m_frame ? m_frame->getTexture() : nullptr; }

    void setFlippedX(bool on) { m_flipX = on; }
    void setFlippedY(bool on) { m_flipY = on; }
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }

    void draw(Renderer* renderer, const AffineTransform& world) override;

protected:
    Sprite();
    RefPtr<SpriteFrame> m_frame;
    bool m_flipX = false, m_flipY = false;
};

}  // namespace blib
