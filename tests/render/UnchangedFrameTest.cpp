#include <gtest/gtest.h>

#include <functional>
#include <string>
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

// A frame that redraws only where it differs must give the picture a full redraw gives.
TEST_F(UnchangedFrameTest, ARedrawOfWhatChangedGivesThePictureOfAFullRedraw) {
    auto read = [&] {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(renderer->readFrame(rgba, w, h));
        return rgba;
    };
    auto redrawnArea = [&] {
        long sum = 0;
        for (const SDL_Rect& r : renderer->getRedrawnRects()) sum += long{r.w} * r.h;
        return sum;
    };
    LayerColor* back = LayerColor::create({30, 60, 90, 255});
    scene->addChild(back, -1);
    Sprite* far = Sprite::createWithTexture(Texture2D::createSolid(10, 10, {0, 255, 0, 200}));
    far->setPosition(Vec2(170, 170));
    scene->addChild(far);
    RefPtr<LayerColor> stencil(LayerColor::create({255, 255, 255, 255}, 30, 30));
    stencil->setPosition(Vec2(100, 20));
    ClippingNode* clip = ClippingNode::create(stencil.get());
    Sprite* clipped = Sprite::createWithTexture(Texture2D::createSolid(40, 40, {255, 255, 0, 255}));
    clipped->setPosition(Vec2(110, 30));
    clip->addChild(clipped);
    scene->addChild(clip);
    frame();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a sprite moved", [&] { sprite->setPosition(Vec2(53, 48)); }},
        {"two sprites far apart changed", [&] {
             sprite->setRotation(30);
             far->setOpacity(90);
         }},
        {"a sprite moved under a clip", [&] { clipped->setPosition(Vec2(118, 36)); }},
        {"the clip's stencil moved", [&] { stencil->setPosition(Vec2(96, 24)); }},
        {"a sprite went", [&] { far->setVisible(false); }},
        {"a sprite came back behind another", [&] {
             far->setVisible(true);
             far->setPosition(Vec2(55, 52));
             far->setLocalZOrder(-1);
         }},
        {"the background changed", [&] { back->setColor({90, 60, 30}); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        ASSERT_TRUE(drawn()) << what;
        const std::vector<uint8_t> partial = read();
        const long area = redrawnArea();
        renderer->invalidateFrame();
        frame();
        EXPECT_EQ(redrawnArea(), long{W} * H) << what;
        EXPECT_TRUE(read() == partial) << what;
        if (std::string(what) != "the background changed") {
            EXPECT_LT(area, long{W} * H / 2) << what;
        }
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
