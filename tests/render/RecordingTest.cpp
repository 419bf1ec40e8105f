/*
 * Checks which drawing calls nodes issue, and in what order, by visiting small node trees with a
 * renderer that records calls instead of drawing. One test turns the recording into a string of
 * steps and compares it with the expected sequence for each clipping mode; the other reads the
 * ambient flag on each recorded call. There is no director or frame loop here, so the tests call
 * beginFrame, visit and endFrame themselves and drain the autorelease pool by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RecordingRenderer.h"
#include "engine/core/RefPtr.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace {
using namespace blib;
using Kind = RecordingRenderer::Call::Kind;

// What the nodes ask of a renderer, read without GL: the steps of a clip, and where a sprite's quad goes.
std::string steps(const RecordingRenderer& r, Texture2D* child, Texture2D* stencil) {
    std::string s;
    for (const auto& c : r.calls()) {
        switch (c.kind) {
            // Textures are compared by pointer, which is why each node under test gets its own; a
            // draw with neither texture shows up as "?".
            case Kind::Triangles: s += c.texture == child ? "child " : c.texture == stencil ? "stencil " : "? "; break;
            case Kind::PushClip: s += "clip "; break;
            case Kind::PopClip: s += "unclip "; break;
            case Kind::PushLayer: s += "layer "; break;
            case Kind::MaskLayer: s += c.inverted ? "mask-out " : "mask "; break;
            case Kind::PopLayer: s += "pop "; break;
        }
    }
    return s;
}

TEST(RecordingTest, AClipMasksItsChildrenWithLayersOrFallsBackToAScissor) {
    struct Case {
        bool layers, inverted;
        const char* steps;
    };
    // A scissor can only keep what is inside a box. It therefore narrows the normal clip in both
    // modes, but is missing from the inverted ones, where the content outside the stencil must
    // show. Inverted without layers, the child is simply drawn unclipped.
    const Case cases[] = {
        {true, false, "clip layer child layer stencil mask pop unclip "},
        {true, true, "layer child layer stencil mask-out pop "},
        {false, false, "clip child unclip "},
        {false, true, "child "},
    };
    for (const Case& c : cases) {
        // These references keep both textures alive until the recorded pointers have been
        // compared.
        RefPtr<Texture2D> childTex(Texture2D::createSolid(8, 8, {255, 0, 0, 255}));
        RefPtr<Texture2D> stencilTex(Texture2D::createSolid(10, 6, {255, 255, 255, 255}));
        Sprite* stencil = Sprite::createWithTexture(stencilTex.get());
        stencil->setPosition(Vec2(30, 40));
        RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
        clip->setInverted(c.inverted);
        clip->setPosition(Vec2(100, 0));
        clip->addChild(Sprite::createWithTexture(childTex.get()));
        RecordingRenderer r;
        r.setLayersSupported(c.layers);
        r.beginFrame();
        clip->visit(&r, AffineTransform::identity(), false);
        r.endFrame();
        EXPECT_EQ(steps(r, childTex.get(), stencilTex.get()), c.steps) << c.layers << c.inverted;
        // In both cases that are not inverted the clip is the first call, so front() is the
        // scissor. The node's x of 100 plus the stencil's 30 gives 130, and half of 10 x 6 taken
        // off gives the corner (125, 37).
        if (!c.inverted) {
            // The scissor is the stencil's box in world units: centred on (130, 40), 10 x 6.
            const Rect box = r.calls().front().clip;
            EXPECT_EQ(box.origin, Vec2(125, 37));
            EXPECT_EQ(box.size, Size(10, 6));
        }
        AutoreleasePool::current().clear();
    }
}

TEST(RecordingTest, AmbientSubtreesAreMarkedInWhatTheyDraw) {
    RefPtr<Node> root(Node::create());
    Node* decoration = Node::create();
    // The flag sits on a plain node that draws nothing itself, so it can only be seen if it
    // reaches the child's call.
    decoration->setAmbient(true);
    decoration->addChild(LayerColor::create({0, 0, 255, 255}, 10, 10));
    root->addChild(LayerColor::create({255, 0, 0, 255}, 10, 10));
    root->addChild(decoration);
    root->addChild(LayerColor::create({0, 255, 0, 255}, 10, 10));
    RecordingRenderer r;
    r.beginFrame();
    root->visit(&r, AffineTransform::identity(), false);
    r.endFrame();
    ASSERT_EQ(r.calls().size(), 3u);
    EXPECT_FALSE(r.calls()[0].ambient);
    EXPECT_TRUE(r.calls()[1].ambient);
    EXPECT_FALSE(r.calls()[2].ambient) << "a sibling after the decoration is not ambient";
    AutoreleasePool::current().clear();
}

}  // namespace
