/*
 * Every drawing request becomes one Call appended in the order made, through add(), which stamps
 * it with the ambient state. Starting a frame empties the list, so a finished frame stays readable
 * until the next one begins.
 */
#include "engine/core/RecordingRenderer.h"

#include <utility>

namespace blib {

void RecordingRenderer::beginFrame() {
    m_calls.clear();
    m_ambient = 0;
}

void RecordingRenderer::add(Call call) {
    call.ambient = m_ambient > 0;
    m_calls.push_back(std::move(call));
}

void RecordingRenderer::drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices,
                                      int vertexCount, const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    Call c{Call::Kind::Triangles};
    c.texture = texture;
    c.grey = grey;
    c.blend = blend;
    // Copied, because the caller's arrays may end with the call: drawQuad() passes a local one.
    c.vertices.assign(vertices, vertices + vertexCount);
    c.indices.assign(indices, indices + indexCount);
    add(std::move(c));
}

void RecordingRenderer::pushClipRect(const Rect& world) {
    Call c{Call::Kind::PushClip};
    c.clip = world;
    add(std::move(c));
}

void RecordingRenderer::popClipRect() { add(Call{Call::Kind::PopClip}); }

bool RecordingRenderer::pushLayer() {
    // Nothing is recorded on refusal, so the caller must not mask or pop.
    if (!m_layers) return false;
    add(Call{Call::Kind::PushLayer});
    return true;
}

void RecordingRenderer::maskTopLayer(bool inverted) {
    Call c{Call::Kind::MaskLayer};
    c.inverted = inverted;
    add(std::move(c));
}

void RecordingRenderer::popLayer() { add(Call{Call::Kind::PopLayer}); }

}  // namespace blib
