#pragma once
#include "engine/core/Node.h"
#include "engine/core/BlendMode.h"

namespace blib {

// A node that paints texels: it can be drawn greyed (the texture's luminance twin) and with a blend mode.
// Sprites, nine-slices, labels, particles and skeletons derive from it.
class TexturedNode : public Node {
public:
    virtual void setGreyed(bool on) { m_greyed = on; }
    bool isGreyed() const { return m_greyed; }
    void setBlendMode(BlendMode mode) { m_blend = mode; }
    BlendMode getBlendMode() const { return m_blend; }

protected:
    TexturedNode() = default;
    // Displayed colour and opacity as one vertex colour.
    Color4B vertexColor() const {
        return {m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    }
    bool m_greyed = false;
    BlendMode m_blend = BlendMode::Normal;
};

}  // namespace blib
