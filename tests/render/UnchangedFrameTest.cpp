#include <gtest/gtest.h>

#include <algorithm>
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

// A window, and the offscreen view's frame texture, keep their last picture, so the renderer skips a
// frame that would draw the same again and redraws only where a frame differs.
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

// The window a renderer that draws into the window's own buffer presents to: only the rectangles it is
// told to show are copied from that buffer, as GLX's copy of a sub-buffer does.
struct PresentedWindow {
    explicit PresentedWindow(int w, int h) : pixels(size_t(w) * h * 4, 0) {}
    std::vector<uint8_t> pixels;
    long shownArea = 0;  // of the last present
    int presents = 0;
    void show(SdlRenderer* renderer, const std::vector<SDL_Rect>& rects) {
        std::vector<uint8_t> buffer;
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->readFrame(buffer, w, h));
        ++presents;
        shownArea = 0;
        for (const SDL_Rect& r : rects) {
            shownArea += long{r.w} * r.h;
            for (int y = std::max(0, r.y); y < std::min(h, r.y + r.h); ++y)
                for (int x = std::max(0, r.x); x < std::min(w, r.x + r.w); ++x)
                    for (int c = 0; c < 4; ++c) pixels[(size_t(y) * w + x) * 4 + c] = buffer[(size_t(y) * w + x) * 4 + c];
        }
    }
};

// A scene with a background, a far sprite and a sprite under a clip beside the fixture's sprite, and
// changes to it, each local but the last.
struct ChangingScene {
    LayerColor* back = nullptr;
    Sprite* far = nullptr;
    Sprite* clipped = nullptr;
    RefPtr<LayerColor> stencil;
    std::vector<std::pair<const char*, std::function<void()>>> changes;

    ChangingScene(Scene* scene, Sprite* sprite) {
        back = LayerColor::create({30, 60, 90, 255});
        scene->addChild(back, -1);
        far = Sprite::createWithTexture(Texture2D::createSolid(10, 10, {0, 255, 0, 200}));
        far->setPosition(Vec2(170, 170));
        scene->addChild(far);
        stencil = LayerColor::create({255, 255, 255, 255}, 30, 30);
        stencil->setPosition(Vec2(100, 20));
        ClippingNode* clip = ClippingNode::create(stencil.get());
        clipped = Sprite::createWithTexture(Texture2D::createSolid(40, 40, {255, 255, 0, 255}));
        clipped->setPosition(Vec2(110, 30));
        clip->addChild(clipped);
        scene->addChild(clip);
        changes = {
            {"a sprite moved", [sprite] { sprite->setPosition(Vec2(53, 48)); }},
            {"two sprites far apart changed", [this, sprite] {
                 sprite->setRotation(30);
                 far->setOpacity(90);
             }},
            {"a sprite moved under a clip", [this] { clipped->setPosition(Vec2(118, 36)); }},
            {"the clip's stencil moved", [this] { stencil->setPosition(Vec2(96, 24)); }},
            {"a sprite went", [this] { far->setVisible(false); }},
            {"a sprite came back behind another", [this] {
                 far->setVisible(true);
                 far->setPosition(Vec2(55, 52));
                 far->setLocalZOrder(-1);
             }},
            {"the background changed", [this] { back->setColor({90, 60, 30}); }},
        };
    }
};

// A frame that redraws only where it differs must give the picture a full redraw gives, in a frame
// texture and in a window's own buffer alike.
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
    std::vector<std::vector<uint8_t>> inTexture;  // each step's picture, drawn into the frame texture
    for (const bool intoWindow : {false, true}) {
        SCOPED_TRACE(intoWindow ? "drawn into the window's buffer" : "drawn into the frame texture");
        if (intoWindow) {
            world.reset();
            SetUp();
            renderer->setRectPresenter([](const std::vector<SDL_Rect>&) {});
            ASSERT_TRUE(renderer->drawsIntoWindow());
        }
        ChangingScene changing(scene, sprite);
        frame();
        for (size_t step = 0; step < changing.changes.size(); ++step) {
            const auto& [what, change] = changing.changes[step];
            change();
            ASSERT_TRUE(drawn()) << what;
            const std::vector<uint8_t> partial = read();
            if (!intoWindow)
                inTexture.push_back(partial);
            else
                EXPECT_TRUE(partial == inTexture[step]) << what << ": the same picture as in the frame texture";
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
}

// Drawn into the window's own buffer, each frame shows only what it redrew; the window must still hold
// the whole picture after every frame: after a change, after a frame with none (nothing shown), after a
// change elsewhere, after a change back, and after the window lost its picture.
TEST_F(UnchangedFrameTest, TheWindowShowsEveryChangeWhenOnlyRedrawnRectanglesArePresented) {
    PresentedWindow window(W, H);
    renderer->setRectPresenter([&](const std::vector<SDL_Rect>& rects) { window.show(renderer, rects); });
    ASSERT_TRUE(renderer->drawsIntoWindow());
    ChangingScene changing(scene, sprite);
    auto frameToWindow = [&] {
        director->drawFrame(1.0 / 60.0);
        renderer->presentFrame(true);
    };
    auto picture = [&] {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(renderer->readFrame(rgba, w, h));
        return rgba;
    };
    frameToWindow();
    EXPECT_EQ(window.shownArea, long{W} * H) << "the first frame is shown whole";
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    for (const auto& [what, change] : changing.changes) {
        steps.emplace_back(what, change);
        steps.emplace_back(std::string(what) + ", then nothing", [] {});
    }
    steps.emplace_back("the sprite moved back", [&] { sprite->setPosition(Vec2(50, 50)); });
    steps.emplace_back("the window lost its picture", [&] { renderer->invalidateFrame(); });
    for (const auto& [what, change] : steps) {
        const int presents = window.presents;
        change();
        frameToWindow();
        EXPECT_TRUE(window.pixels == picture()) << what;
        if (what.find(", then nothing") != std::string::npos) {
            EXPECT_EQ(window.presents, presents) << what << ": an unchanged frame is not presented";
        } else if (what.rfind("the background", 0) != 0 && what != "the window lost its picture") {
            EXPECT_LT(window.shownArea, long{W} * H / 2) << what;
        }
    }
}

// Offscreen, a picture is there to be read: every change is shown at once, ambient or not. A window's
// renderer reports ambient motion as such, for the frame loop to show at its own rate.
TEST_F(UnchangedFrameTest, OnlyAWindowLeavesAmbientMotionForLater) {
    sprite->setAmbient(true);
    for (const bool mayWait : {false, true}) {
        renderer->setAmbientMayWait(mayWait);
        sprite->setPositionX(sprite->getPositionX() + 1);
        director->getScheduler()->update(0);
        renderer->beginFrame();
        scene->visit(renderer, AffineTransform::identity(), false);
        renderer->endFrame();
        EXPECT_EQ(renderer->recordedChange(), mayWait ? FrameChange::Ambient : FrameChange::Some) << mayWait;
        renderer->showRecordedFrame();
    }
    EXPECT_FALSE(drawn()) << "nothing moved since";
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
