#include <gtest/gtest.h>

#include "engine/render/GreyOut.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "tests/render/RenderFixture.h"
#include "tests/render/TestAssets.h"

using namespace blib;

namespace {
const Color4B kBlack{0, 0, 0, 255};

class SpriteDrawTest : public RenderFixture {
protected:
    Sprite* solid(int w, int h, Color4B c, Vec2 at) {
        Sprite* s = Sprite::createWithTexture(Texture2D::createSolid(w, h, c));
        s->setPosition(at);
        scene->addChild(s);
        return s;
    }
};
}  // namespace

// Half transparent, turned 45° clockwise: inside exactly half the colour over black, and the turn goes
// the right way (the right end of the bar moves down).
TEST_F(SpriteDrawTest, RotatedHalfTransparentSpriteHasExactPixels) {
    Sprite* s = solid(40, 20, {255, 0, 0, 255}, {100, 100});
    s->setOpacity(128);
    s->setRotation(45);
    capture();
    for (Vec2 p : {Vec2(100, 100), Vec2(110, 90), Vec2(90, 110), Vec2(104, 93)})
        EXPECT_EQ(at(static_cast<int>(p.x), static_cast<int>(p.y)), (Color4B{128, 0, 0, 255})) << p.x << "," << p.y;
    EXPECT_EQ(at(114, 114), kBlack);  // right end, above: only a counter-clockwise turn reaches here
    EXPECT_EQ(at(86, 86), kBlack);
    EXPECT_EQ(at(119, 100), kBlack);  // where the unturned bar's right end was
}

TEST_F(SpriteDrawTest, ColourAndCascadedOpacityModulateTexels) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(51);  // 20 %
    scene->addChild(parent);
    Sprite* s = Sprite::createWithTexture(Texture2D::createSolid(20, 20, {255, 255, 255, 255}));
    s->setPosition(100, 100);
    s->setColor({200, 100, 0});
    parent->addChild(s);
    capture();
    EXPECT_EQ(at(100, 100), (Color4B{40, 20, 0, 255}));
}

// A frame the packer stored turned, a mirrored sprite and a trimmed frame all show the picture as drawn.
TEST_F(SpriteDrawTest, RotatedFlippedAndTrimmedFramesShowThePictureUpright) {
    const std::string dir = testAssetDir();
    // The 16×8 quadrant picture, once upright at (0,0) and once turned clockwise at (20,0).
    ASSERT_TRUE(writePng(dir + "sheet.png", 40, 20, [](int x, int y) -> Color4B {
        if (x < 16 && y < 8) return quadrant(x, y, 16, 8);
        if (x >= 20 && x < 28 && y < 16) return quadrant(y, 7 - (x - 20), 16, 8);
        return {0, 0, 0, 0};
    }));
    auto* up = SpriteFrame::create(TextureCache::getInstance()->addImage(dir + "sheet.png"), Rect(0, 0, 16, 8));
    auto* turned = SpriteFrame::create(up->getTexture(), Rect(20, 0, 16, 8), true);
    // Trimmed: the 16×8 picture is the upper-right part of a 24×12 original (offset of the centres: +4, +2).
    auto* trimmed = SpriteFrame::create(up->getTexture(), Rect(0, 0, 16, 8), false, {4, 2}, {24, 12});
    Sprite* a = Sprite::createWithSpriteFrame(up);
    Sprite* b = Sprite::createWithSpriteFrame(turned);
    Sprite* c = Sprite::createWithSpriteFrame(up);
    Sprite* d = Sprite::createWithSpriteFrame(trimmed);
    c->setFlippedX(true);
    a->setPosition(40, 150);
    b->setPosition(100, 150);
    c->setPosition(160, 150);
    d->setPosition(100, 50);
    for (Sprite* s : {a, b, c, d}) scene->addChild(s);
    EXPECT_EQ(d->getContentSize(), Size(24, 12));
    capture();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const Color4B want = quadrant(x, 7 - y, 16, 8);  // design rows go up
            ASSERT_EQ(at(32 + x, 146 + y), want) << "upright " << x << "," << y;
            ASSERT_EQ(at(92 + x, 146 + y), want) << "turned " << x << "," << y;
            ASSERT_EQ(at(152 + 15 - x, 146 + y), want) << "mirrored " << x << "," << y;
            ASSERT_EQ(at(88 + 8 + x, 44 + 4 + y), want) << "trimmed " << x << "," << y;
        }
    EXPECT_EQ(at(89, 45), kBlack);  // the trimmed-away lower-left part of the original
}

// Red border 8 texels wide round a blue centre, cap insets 12: the border keeps its width at any size.
TEST_F(SpriteDrawTest, NineSliceKeepsItsBorderAtTwoSizes) {
    const std::string dir = testAssetDir();
    ASSERT_TRUE(writePng(dir + "panel.png", 32, 32, [](int x, int y) -> Color4B {
        const bool border = x < 8 || y < 8 || x >= 24 || y >= 24;
        return border ? Color4B{255, 0, 0, 255} : Color4B{0, 0, 255, 255};
    }));
    struct Case {
        Size size;
        Vec2 corner;  // bottom-left, design units
    };
    const Case cases[] = {{{100, 60}, {10, 120}}, {{40, 110}, {140, 10}}};
    for (const Case& c : cases) {
        auto* s = Scale9Sprite::create(dir + "panel.png", Rect(12, 12, 8, 8));
        ASSERT_NE(s, nullptr);
        s->setPreferredSize(c.size);
        s->setAnchorPoint({0, 0});
        s->setPosition(c.corner);
        scene->addChild(s);
    }
    capture();
    const Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (const Case& c : cases) {
        const int x0 = static_cast<int>(c.corner.x), y0 = static_cast<int>(c.corner.y);
        const int w = static_cast<int>(c.size.width), h = static_cast<int>(c.size.height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool border = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
                ASSERT_EQ(at(x0 + x, y0 + y), border ? red : blue) << w << "x" << h << " at " << x << "," << y;
            }
        EXPECT_EQ(at(x0 - 1, y0), kBlack);
        EXPECT_EQ(at(x0 + w, y0 + h - 1), kBlack);
    }
}

// Grey-out reaches the children and is undone; the grey is the texel's luminance.
TEST_F(SpriteDrawTest, GreyOutIsRecursiveAndReversible) {
    Sprite* parent = solid(40, 40, {200, 100, 50, 255}, {60, 100});
    Sprite* child = Sprite::createWithTexture(Texture2D::createSolid(20, 20, {0, 0, 255, 255}));
    child->setPosition(80, 20);  // right of the parent, in its space
    parent->addChild(child);
    Sprite* other = solid(20, 20, {0, 255, 0, 255}, {160, 100});
    GreyOut::apply(parent);
    capture();
    EXPECT_EQ(at(50, 100), (Color4B{124, 124, 124, 255}));  // 0.299·200 + 0.587·100 + 0.114·50
    EXPECT_EQ(at(120, 100), (Color4B{29, 29, 29, 255}));    // 0.114·255
    EXPECT_EQ(at(160, 100), (Color4B{0, 255, 0, 255}));     // not under the greyed node
    GreyOut::remove(parent);
    capture();
    EXPECT_EQ(at(50, 100), (Color4B{200, 100, 50, 255}));
    EXPECT_EQ(at(120, 100), (Color4B{0, 0, 255, 255}));
    (void)other;
}

TEST_F(SpriteDrawTest, ColourLayerFillsItsRectangleInTreeOrder) {
    auto* back = LayerColor::create({0, 0, 255, 255}, 100, 100);
    back->setPosition(20, 20);
    scene->addChild(back, 1);
    auto* front = LayerColor::create({255, 255, 0, 255}, 50, 50);
    front->setPosition(60, 60);
    scene->addChild(front, 2);
    auto* under = LayerColor::create({255, 0, 0, 255}, 200, 200);
    scene->addChild(under, 0);
    capture();
    EXPECT_EQ(at(30, 30), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(at(80, 80), (Color4B{255, 255, 0, 255}));
    EXPECT_EQ(at(150, 150), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(10, 10), (Color4B{255, 0, 0, 255}));
}
