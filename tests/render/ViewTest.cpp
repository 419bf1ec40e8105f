#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/platform/Clock.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Ime.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "tests/render/RenderFixture.h"
#include "tests/render/TestAssets.h"

using namespace blib;

namespace {
const Color4B kBlack{0, 0, 0, 255};

class ViewTest : public RenderFixture {
protected:
    // A stencil that is opaque on its left half and half transparent on its right half.
    Sprite* halfStencil() {
        Bitmap b = Bitmap::filled(80, 40, {255, 255, 255, 255});
        for (int y = 0; y < 40; ++y)
            for (int x = 40; x < 80; ++x) b.pixel(x, y)[3] = 128;
        return Sprite::createWithTexture(Texture2D::createWithBitmap(std::move(b)));
    }
    ClippingNode* clipWithGreenFill(bool inverted) {
        auto* clip = ClippingNode::create(halfStencil());
        clip->setInverted(inverted);
        clip->setPosition(100, 100);
        auto* fill = LayerColor::create({0, 200, 0, 255}, 200, 200);
        fill->setPosition(-100, -100);
        clip->addChild(fill);
        scene->addChild(clip);
        return clip;
    }
};
}  // namespace

TEST_F(ViewTest, ClippingMultipliesChildrenByTheStencilsAlpha) {
    clipWithGreenFill(false);
    capture();
    EXPECT_EQ(at(80, 100), (Color4B{0, 200, 0, 255}));   // opaque half
    EXPECT_EQ(at(120, 100), (Color4B{0, 100, 0, 255}));  // 128/255 of it
    EXPECT_EQ(at(100, 130), kBlack);                     // outside the stencil
    EXPECT_EQ(at(30, 100), kBlack);
}

TEST_F(ViewTest, InvertedClippingShowsChildrenOutsideTheStencil) {
    clipWithGreenFill(true);
    capture();
    EXPECT_EQ(at(80, 100), kBlack);
    EXPECT_EQ(at(120, 100), (Color4B{0, 100, 0, 255}));
    EXPECT_EQ(at(100, 130), (Color4B{0, 200, 0, 255}));
}

// The game's use: a particle system clipped by a sprite; nothing of it may leave the stencil.
TEST_F(ViewTest, ClippedParticlesStayInsideTheStencil) {
    auto* clip = ClippingNode::create(Sprite::createWithTexture(Texture2D::createSolid(60, 60, {255, 255, 255, 255})));
    clip->setPosition(100, 100);
    scene->addChild(clip);
    ParticleSystem* p = ParticleSystem::createWithTotalParticles(200);
    p->setEmissionRate(400);
    p->setLife(2);
    p->setSpeed(60);
    p->setAngleVar(180);
    p->setStartSize(12);
    p->setStartColor({1, 0.5f, 0, 1});
    p->setEndColor({1, 0.5f, 0, 1});
    clip->addChild(p);
    frame(60);
    capture();
    int inside = 0, outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (at(x, y) == kBlack) continue;
            const bool in = x >= 70 && x < 130 && y >= 70 && y < 130;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(ViewTest, ScreenshotIsThePngOfTheLastFrame) {
    auto* l = LayerColor::create({10, 20, 30, 255}, 50, 50);
    scene->addChild(l);
    capture();
    const std::string path = testAssetDir() + "shot.png";
    ASSERT_TRUE(view->saveScreenshot(path));
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(s, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_EQ(rgba->w, W);
    ASSERT_EQ(rgba->h, H);
    auto px = [&](int x, int y) {
        const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(10, H - 10), (Color4B{10, 20, 30, 255}));  // bottom-left in design units
    EXPECT_EQ(px(100, 10), kBlack);
    SDL_FreeSurface(rgba);
}

// A 100×150 design on the 200×200 frame: scale 2 (cover), 100 design units high visible, centred.
TEST_F(ViewTest, NoBorderFitMapsDesignToPixelsAndMouseBack) {
    director->setDesignResolutionSize(100, 150);
    EXPECT_FLOAT_EQ(view->sdlRenderer()->getFitScale(), 2.0f);
    const Vec2 px = view->sdlRenderer()->designToPixel({50, 75});
    EXPECT_FLOAT_EQ(px.x, 100);
    EXPECT_FLOAT_EQ(px.y, 100);

    std::vector<std::pair<char, Vec2>> heard;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, void*) { heard.push_back({'b', t->getLocation()}); return true; };
    l->onTouchMoved = [&](Touch* t, void*) { heard.push_back({'m', t->getLocation()}); };
    l->onTouchEnded = [&](Touch* t, void*) { heard.push_back({'e', t->getLocation()}); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(l, -1);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 0;
    e.button.y = 200;  // bottom-left pixel corner
    view->handleEvent(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 100;
    view->handleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = 200;
    e.button.y = 0;
    view->handleEvent(e);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].first, 'b');
    EXPECT_EQ(heard[0].second, Vec2(0, 25));
    EXPECT_EQ(heard[1].second, Vec2(50, 75));
    EXPECT_EQ(heard[2].first, 'e');
    EXPECT_EQ(heard[2].second, Vec2(100, 125));
}

TEST_F(ViewTest, KeysWindowStateAndCloseReachTheirHandlers) {
    std::vector<KeyCode> keys;
    auto* k = EventListenerKeyboard::create();
    k->onKeyPressed = [&](KeyCode c, void*) { keys.push_back(c); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(k, 1);
    auto press = [&](SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        view->handleEvent(e);
    };
    press(SDLK_ESCAPE);
    press(SDLK_BACKSPACE);  // nothing focused: the back key
    int owner = 0;
    Ime::attach(&owner, nullptr);
    press(SDLK_BACKSPACE);
    Ime::detach(&owner);
    press(SDLK_SPACE);
    press(SDLK_RETURN);
    press(SDLK_q);
    press(SDLK_F5);  // not one of ours
    press(SDLK_F11);
    press(SDLK_RETURN, KMOD_LALT);  // the other fullscreen key
    press(SDLK_KP_ENTER, KMOD_RALT);
    press(SDLK_RETURN, KMOD_LSHIFT);
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::BACK, KeyCode::BACK, KeyCode::BACKSPACE, KeyCode::SPACE,
                                          KeyCode::ENTER, KeyCode::Q, KeyCode::F11, KeyCode::F11, KeyCode::F11,
                                          KeyCode::ENTER}));

    std::vector<bool> states;
    view->setAppStateHandler([&](bool fg) { states.push_back(fg); });
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    for (Uint8 ev : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_RESTORED,
                     SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}) {
        w.window.event = ev;
        EXPECT_TRUE(view->handleEvent(w));
    }
    EXPECT_EQ(states, (std::vector<bool>{false, true, false}));  // changes only
    w.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_FALSE(view->handleEvent(w));
}

TEST_F(ViewTest, LabelDrawsTextInItsColourAndKnowsItsSize) {
    Label* l = Label::createWithSystemFont("Hello", "", 32);
    l->setTextColor({255, 255, 0, 255});
    l->setPosition(100, 100);
    scene->addChild(l);
    EXPECT_GT(l->getContentSize().width, 60);
    EXPECT_GT(l->getContentSize().height, 25);
    capture();
    int yellow = 0, other = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color4B c = at(x, y);
            if (c == kBlack) continue;
            (c.r == c.g && c.b == 0 ? yellow : other)++;
        }
    EXPECT_GT(yellow, 150);
    EXPECT_EQ(other, 0);
}

TEST(FitAreaTest, ShowAllCentresTheDesignsShapeAndNoBorderTakesTheWholeFrame) {
    struct Case {
        Size frame, design;
        FitPolicy policy;
        Rect area;
    } cases[] = {
        {{1280, 720}, {640, 1136}, FitPolicy::ShowAll, {437, 0, 406, 720}},   // wide: bars left and right
        {{540, 1400}, {640, 1136}, FitPolicy::ShowAll, {0, 220, 540, 959}},   // tall: bars above and below
        {{640, 1136}, {640, 1137.78f}, FitPolicy::ShowAll, {0, 0, 640, 1136}},  // within a pixel: whole
        {{540, 960}, {640, 1137.78f}, FitPolicy::ShowAll, {0, 0, 540, 960}},
        {{1280, 720}, {640, 1136}, FitPolicy::NoBorder, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        const Rect a = fitArea(c.frame, c.design, c.policy);
        EXPECT_EQ(a.origin, c.area.origin) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(a.size, c.area.size) << c.frame.width << "x" << c.frame.height;
    }
}

TEST(FitAreaTest, WindowPointsMapToAreaPixelsOnHiDpiScreens) {
    const Rect area(100, 0, 200, 400);
    // One pixel per point, then two (a HiDPI screen reports the window in points).
    EXPECT_EQ(windowPointToArea({150, 50}, {400, 400}, {400, 400}, area), Vec2(50, 50));
    EXPECT_EQ(windowPointToArea({75, 25}, {200, 200}, {400, 400}, area), Vec2(50, 50));
    EXPECT_EQ(windowPointToArea({0, 0}, {200, 200}, {400, 400}, area), Vec2(-100, 0));
}

// A window resized to another shape shows the whole design in its middle, at the new size's own pixels,
// and the mouse lands on the design where it is drawn now, from the first event after the resize.
TEST_F(ViewTest, AResizeFitsTheDesignAgainAndTheMouseFollows) {
    director->setDesignResolutionSize(100, 200, FitPolicy::ShowAll);
    auto* red = LayerColor::create({200, 0, 0, 255}, 100, 200);
    scene->addChild(red);
    std::vector<Vec2> heard;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, void*) { heard.push_back(t->getLocation()); return true; };
    l->onTouchEnded = [&](Touch* t, void*) { heard.push_back(t->getLocation()); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(l, -1);
    auto click = [&](int x, int y) {
        heard.clear();
        view->simulateMouse(SdlView::Mouse::Down, x, y);
        view->simulateMouse(SdlView::Mouse::Up, x, y);
        return heard.size() == 2 ? heard[0] : Vec2(-1, -1);
    };
    struct Step {
        int width, height;
        Rect area;
        Vec2 point, design;  // a window point and where it lands
    } steps[] = {
        {200, 200, {50, 0, 100, 200}, {50, 200}, {0, 0}},       // as set: bars left and right
        {400, 200, {150, 0, 100, 200}, {200, 100}, {50, 100}},  // wider
        {200, 800, {0, 200, 200, 400}, {100, 400}, {50, 100}},  // taller: bars above and below, scale 2
        {100, 200, {0, 0, 100, 200}, {100, 0}, {100, 200}},     // the design's own shape: no bars
    };
    for (const Step& s : steps) {
        if (s.width != W || s.height != H) view->resizeWindow(s.width, s.height);
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        EXPECT_EQ(director->getFrameSize(), Size(s.width, s.height));
        EXPECT_EQ(director->getFitArea().origin, s.area.origin);
        EXPECT_EQ(director->getFitArea().size, s.area.size);
        EXPECT_EQ(click(static_cast<int>(s.point.x), static_cast<int>(s.point.y)), s.design);
        // The frame is drawn at the area's own size: the design's top-right corner is still red there.
        frame();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(view->sdlRenderer()->readFrame(rgba, w, h));
        EXPECT_EQ(w, static_cast<int>(s.area.size.width));
        EXPECT_EQ(h, static_cast<int>(s.area.size.height));
        const uint8_t* corner = &rgba[(static_cast<size_t>(w) - 1) * 4];
        EXPECT_EQ(corner[0], 200);
    }
}

// A picture read from a file is not kept in memory beside the renderer's copy: its pixels go a while after
// the upload and are read from the file again when something needs them (a grey draw, pixelAt). A picture
// made in memory has nothing to read back and keeps them.
TEST_F(ViewTest, AFilesPixelsGoAfterTheUploadAndComeBackWhenNeeded) {
    const std::string dir = testAssetDir();
    ASSERT_TRUE(writePng(dir + "q.png", 64, 32, [](int x, int y) { return quadrant(x, y, 64, 32); }));
    Texture2D* file = TextureCache::getInstance()->addImage(dir + "q.png");
    ASSERT_NE(file, nullptr);
    Texture2D* made = Texture2D::createSolid(8, 8, {10, 200, 30, 255});
    auto* picture = Sprite::createWithTexture(file);
    picture->setAnchorPoint({0, 0});
    picture->setPosition(10, 10);
    scene->addChild(picture);
    auto* solid = Sprite::createWithTexture(made);
    solid->setPosition(150, 150);
    scene->addChild(solid);
    // Design y grows upwards: the file's top-left quadrant (red) is drawn at the top left of the sprite.
    auto check = [&](bool grey) {
        const Color4B red = grey ? Color4B{76, 76, 76, 255} : Color4B{255, 0, 0, 255};
        const Color4B blue = grey ? Color4B{29, 29, 29, 255} : Color4B{0, 0, 255, 255};
        EXPECT_EQ(at(20, 36), red);
        EXPECT_EQ(at(20, 16), blue);
        EXPECT_EQ(at(150, 150), (Color4B{10, 200, 30, 255}));
    };
    capture();
    check(false);
    EXPECT_TRUE(file->holdsPixels());

    Clock::advance(Texture2D::kPixelsKeptSeconds + 1);
    capture();
    check(false);
    EXPECT_FALSE(file->holdsPixels());
    EXPECT_TRUE(made->holdsPixels());

    picture->setGreyed(true);
    capture();
    check(true);
    EXPECT_TRUE(file->holdsPixels());
    EXPECT_EQ(file->pixelAt(63, 31), (Color4B{255, 255, 255, 255}));
}
