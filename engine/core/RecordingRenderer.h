#pragma once
#include <vector>

#include "engine/core/Renderer.h"

namespace blib {

// A renderer that draws nothing and keeps what it was asked to draw, frame by frame: tests look at what
// nodes draw without a window or GL.
class RecordingRenderer : public Renderer {
public:
    struct Call {
        enum class Kind { Triangles, PushClip, PopClip, PushLayer, MaskLayer, PopLayer } kind;
        Texture2D* texture = nullptr;  // Triangles: borrowed, valid while the frame's nodes live
        bool grey = false;
        BlendMode blend = BlendMode::Normal;
        std::vector<Vertex> vertices{};
        std::vector<int> indices{};
        Rect clip{};            // PushClip
        bool inverted = false;  // MaskLayer
        bool ambient = false;   // made between beginAmbient() and endAmbient()
    };

    void beginFrame() override;
    void endFrame() override { ++m_frames; }
    void drawTriangles(Texture2D* texture, bool grey, BlendMode blend, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void pushClipRect(const Rect& world) override;
    void popClipRect() override;
    bool canUseLayers() const override { return m_layers; }
    bool pushLayer() override;
    void maskTopLayer(bool inverted) override;
    void popLayer() override;
    void beginAmbient() override { ++m_ambient; }
    void endAmbient() override { --m_ambient; }

    // Whether pushLayer() succeeds (true by default), as on a back end with or without layer blending.
    void setLayersSupported(bool on) { m_layers = on; }
    // The calls of the frame begun last.
    const std::vector<Call>& calls() const { return m_calls; }
    int framesEnded() const { return m_frames; }

private:
    void add(Call call);
    std::vector<Call> m_calls;
    int m_frames = 0, m_ambient = 0;
    bool m_layers = true;
};

}  // namespace blib
