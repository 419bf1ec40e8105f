/*
 * Draws a subtree through a mask node. With a stencil, visit() either sets a clip rectangle around
 * it, on renderers without layers, or stacks two layers, the children below and the stencil above
 * as the mask. Since the stencil is not in the child list, setStencil(), onEnter() and onExit()
 * hand it its enter and exit calls themselves.
 */
#include "engine/render/ClippingNode.h"

#include <algorithm>

#include "engine/core/Renderer.h"

namespace blib {
namespace {
// The world-space box around everything `node` draws (its own content and its children's).
Rect worldBounds(Node* node, const AffineTransform& parent) {
    const AffineTransform t = parent * node->getNodeToParentTransform();
    const Size s = node->getContentSize();
    // The corners are transformed first and boxed afterwards, so rotation is covered: a 10 by 4
    // node turned by 90 degrees gives a box 4 wide and 10 high.
    const Vec2 c[4] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({s.width, s.height}), t.apply({0, s.height})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    Rect r(x0, y0, x1 - x0, y1 - y0);
    for (Node* child : node->getChildren()) {
        const Rect cr = worldBounds(child, t);
        const float nx0 = std::min(r.getMinX(), cr.getMinX()), ny0 = std::min(r.getMinY(), cr.getMinY());
        const float nx1 = std::max(r.getMaxX(), cr.getMaxX()), ny1 = std::max(r.getMaxY(), cr.getMaxY());
        r = Rect(nx0, ny0, nx1 - nx0, ny1 - ny0);
    }
    return r;
}
}  // namespace

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* n = new ClippingNode();
    n->init();
    n->setStencil(stencil);
    n->autorelease();
    return n;
}

void ClippingNode::setStencil(Node* stencil) {
    // The old stencil gets its exit calls before the assignment drops the reference to it. While
    // the node is not running nothing is sent, and onEnter() does it later.
    if (m_stencil && m_running) {
        m_stencil->onExitTransitionDidStart();
        m_stencil->onExit();
    }
    m_stencil = stencil;
    if (m_stencil && m_running) {
        m_stencil->onEnter();
        m_stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (m_stencil) {
        m_stencil->onEnter();
        m_stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExit() {
    if (m_stencil) {
        m_stencil->onExitTransitionDidStart();
        m_stencil->onExit();
    }
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (!m_visible) return;
    Renderer* r = renderer;
    if (!r || !m_stencil) {
        // No stencil: nothing shows through (an inverted clip shows everything).
        if (!m_stencil && m_inverted) Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    if (!r->canUseLayers()) {
        // A clip rectangle can only keep an area, not cut a hole, so without layers an inverted
        // clip draws the children whole.
        if (m_inverted) {
            Node::visit(renderer, parentTransform, parentDirty);
            return;
        }
        r->pushClipRect(worldBounds(m_stencil.get(), world));
        Node::visit(renderer, parentTransform, parentDirty);
        r->popClipRect();
        return;
    }
    // Masked layers cost their area: keep them to the stencil's box unless the clip is inverted.
    if (!m_inverted) r->pushClipRect(worldBounds(m_stencil.get(), world));
    if (r->pushLayer()) {
        Node::visit(renderer, parentTransform, parentDirty);
        // If this second layer cannot be had, the children's layer is popped unmasked and held
        // only by the clip rectangle, if one was pushed.
        if (r->pushLayer()) {
            // The stencil gets world, with this node's own transform in it, whereas Node::visit()
            // is given the parent's transform.
            m_stencil->visit(renderer, world, parentDirty);
            r->maskTopLayer(m_inverted);
        }
        r->popLayer();
    } else {
        Node::visit(renderer, parentTransform, parentDirty);
    }
    if (!m_inverted) r->popClipRect();
}

}  // namespace blib
