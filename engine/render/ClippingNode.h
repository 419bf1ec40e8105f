#pragma once
#include "engine/core/RefPtr.h"
#include "engine/core/Node.h"

namespace blib {

// Draws its children only where its stencil node draws: the children go into an offscreen layer that is
// multiplied by the stencil's alpha (soft edges kept), or by its inverse when inverted. The stencil is not
// a child; it is drawn with the clipping node's transform and runs its actions while the clipping node is
// in the scene. A back end without layer blending (the software renderer) clips to the stencil's
// bounding box instead.
class ClippingNode : public Node {
public:
    static ClippingNode* create(Node* stencil = nullptr);

    void setStencil(Node* stencil);
    Node* getStencil() const { return m_stencil.get(); }
    void setInverted(bool on) { m_inverted = on; }
    bool isInverted() const { return m_inverted; }
    // Kept for callers that set it; the mask always uses the stencil's full alpha.
    void setAlphaThreshold(float t) { m_alphaThreshold = t; }
    float getAlphaThreshold() const { return m_alphaThreshold; }

    void visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) override;
    void onEnter() override;
    void onExit() override;

protected:
    ClippingNode() = default;
    RefPtr<Node> m_stencil;
    bool m_inverted = false;
    float m_alphaThreshold = 1;
};

}  // namespace blib
