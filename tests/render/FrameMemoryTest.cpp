#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/render/RenderFixture.h"

namespace {
using namespace blib;

// Resident memory of this process in KB.
long residentKb() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class FrameMemoryTest : public RenderFixture {};

// Frames drawn offscreen and never presented (a test stepping the director, a tool drawing for itself)
// must not pile up in the driver: memory stays flat over any number of them.
TEST_F(FrameMemoryTest, FramesDrawnWithoutPresentingKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back for a while: resident memory grows anyway";
#endif
    scene->addChild(LayerColor::create({30, 60, 90, 255}));
    Sprite* sprite = Sprite::createWithTexture(Texture2D::createSolid(40, 40, {255, 0, 0, 200}));
    scene->addChild(sprite);
    auto draw = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            sprite->setPosition(Vec2(static_cast<float>(20 + i % 160), 100));
            // A new picture every frame, as a label whose text changes: the driver holds on to a texture
            // freed while a frame that used it waits in its queue.
            sprite->setTexture(Texture2D::createSolid(40, 40, {255, 0, 0, 200}));
            director->drawFrame(1.0 / 60.0);
        }
    };
    draw(200);  // textures, pools and the driver's caches are made here
    const long before = residentKb();
    draw(2000);
    const long grown = residentKb() - before;
    // Queued frames grew by about 55 KB a frame here (110 MB); a flat run moves by a few MB.
    EXPECT_LT(grown, 40 * 1024) << "KB grown over 2000 frames";
}

}  // namespace
