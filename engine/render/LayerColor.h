#pragma once
#include "engine/core/Scene.h"

namespace blib {

// A layer painted with one colour (its opacity is the colour's alpha), full-window unless sized.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);

    void draw(Renderer* renderer, const AffineTransform& world) override;

protected:
    LayerColor() = default;
};

}  // namespace blib
