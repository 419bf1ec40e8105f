#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/ClippingNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/render/RenderFixture.h"

namespace {
using namespace blib;

// A window keeps its last picture, so the renderer skips a frame that would draw the same again; the
// offscreen view here stands in for the window with the same switch on.
class UnchangedFrameTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        renderer = view->sdlRenderer();
        renderer->setKeepUnchangedFrames(true);
        sprite = Sprite::createWithTexture(Texture2D::createSolid(20, 20, {255, 0, 0, 255}));
        sprite->setPosition(Vec2(50, 50));
        scene->addChild(sprite);
        frame();
    }
    bool drawn() {
        const uint64_t before = renderer->getFramesDrawn();
        frame();
        return renderer->getFramesDrawn() != before;
    }

    SdlRenderer* renderer = nullptr;
    Sprite* sprite = nullptr;
};

TEST_F(UnchangedFrameTest, OnlyAFrameThatWouldDrawSomethingElseIsDrawn) {
    EXPECT_FALSE(drawn()) << "nothing changed";
    RefPtr<LayerColor> stencil(LayerColor::create({255, 255, 255, 255}, 15, 15));
    stencil->setPosition(Vec2(40, 40));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved by a unit", [&] { sprite->setPosition(Vec2(51, 50)); }},
        {"fainter", [&] { sprite->setOpacity(200); }},
        {"tinted", [&] { sprite->setColor({0, 255, 0}); }},
        {"a new texture of the same pixels", [&] { sprite->setTexture(Texture2D::createSolid(20, 20, {255, 0, 0, 255})); }},
        {"a new node", [&] { scene->addChild(LayerColor::create({0, 0, 255, 128}, 30, 30)); }},
        {"under a clip", [&] {
             ClippingNode* clip = ClippingNode::create(stencil.get());
             sprite->retain();
             sprite->removeFromParent();
             clip->addChild(sprite);
             sprite->release();
             scene->addChild(clip);
         }},
        {"a mask of another size", [&] { stencil->setContentSize(Size(16, 15)); }},
        {"a mask turned inside out", [&] { static_cast<ClippingNode*>(sprite->getParent())->setInverted(true); }},
        {"the clear colour", [&] { renderer->setClearColor({10, 10, 10, 255}); }},
        {"the window lost its picture", [&] { renderer->invalidateFrame(); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(drawn()) << what;
        EXPECT_FALSE(drawn()) << what << ", then nothing more";
    }
}

TEST_F(UnchangedFrameTest, TheLastPictureDrawnStays) {
    sprite->setPosition(Vec2(120, 120));
    capture();
    const std::vector<uint8_t> drawnPicture = pixels;
    EXPECT_EQ(at(120, 120), (Color4B{255, 0, 0, 255}));
    capture();
    EXPECT_EQ(pixels, drawnPicture);
}

}  // namespace
