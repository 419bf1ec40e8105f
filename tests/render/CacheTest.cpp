/*
 * Follows pictures from files to usable frames: through the texture cache, through sprite sheets
 * in two plist formats, and through skeleton atlases. Each test starts with a freshly written 64
 * by 32 PNG whose colour depends on the quadrant, so a pixel shows which part of which file it
 * came from. Tests of late decoding overwrite that file between the request and the first pixel
 * read: the colour then seen tells when the file was read. Frames, sprites and atlases are checked
 * against the numbers written in the sheets.
 */
#include <gtest/gtest.h>

#include "engine/fx/SkeletonAtlas.h"
#include "engine/render/Plist.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "tests/render/HeadlessFixture.h"
#include "tests/render/TestAssets.h"

using namespace blib;

namespace {
class CacheTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // File names are appended directly, so the folder must end with a separator.
        dir = testAssetDir();
        ASSERT_TRUE(writePng(dir + "sheet.png", 64, 32, [](int x, int y) { return quadrant(x, y, 64, 32); }));
    }
    std::string dir;
};

// Holds the same two frames as the format 3 sheet, so one set of checks serves both. The text
// starts right after the opening bracket because an XML declaration must come first in its
// document.
const char* kFormat2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
 <key>plain</key><dict><key>frame</key><string>{{2,3},{10,12}}</string><key>offset</key><string>{0,0}</string>
   <key>rotated</key><false/><key>sourceSize</key><string>{10,12}</string></dict>
 <key>turned</key><dict><key>frame</key><string>{{20,0},{16,8}}</string><key>offset</key><string>{1,-2}</string>
   <key>rotated</key><true/><key>sourceSize</key><string>{20,14}</string></dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";

// Same rects, offsets and source sizes as above under other key names, with an alias for the first
// frame added.
const char* kFormat3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
 <key>plain</key><dict><key>textureRect</key><string>{{2,3},{10,12}}</string><key>spriteOffset</key><string>{0,0}</string>
   <key>textureRotated</key><false/><key>spriteSourceSize</key><string>{10,12}</string><key>spriteSize</key><string>{10,12}</string>
   <key>aliases</key><array><string>plain_alias</string></array></dict>
 <key>turned</key><dict><key>textureRect</key><string>{{20,0},{16,8}}</string><key>spriteOffset</key><string>{1,-2}</string>
   <key>textureRotated</key><true/><key>spriteSourceSize</key><string>{20,14}</string><key>spriteSize</key><string>{16,8}</string></dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>3</integer><key>realTextureFileName</key><string>sheet.png</string>
 <key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";
}  // namespace

TEST_F(CacheTest, TextureCacheLoadsOncePerFileAndRejectsWhatIsNoImage) {
    auto* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage(dir + "sheet.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPixelsWide(), 64);
    EXPECT_EQ(a->pixelAt(63, 31), (Color4B{255, 255, 255, 255}));
    // The same pointer shows that the second call was served from the cache.
    EXPECT_EQ(cache->addImage(dir + "sheet.png"), a);
    EXPECT_EQ(cache->addImage(dir + "missing.png"), nullptr);
    // This file exists but does not decode, a different failure from the missing file above; both
    // must give null.
    ASSERT_TRUE(FileUtils::writeStringToFile("not a picture", dir + "bad.png"));
    EXPECT_EQ(cache->addImage(dir + "bad.png"), nullptr);
}

// The launch cuts frames from a large sheet before its pixels exist; they must be the same pixels once
// anything needs them, and a file that is no PNG takes the ordinary way.
TEST_F(CacheTest, ASheetDecodedLaterHasItsSizeAtOnceAndThePixelsOfTheFile) {
    auto* cache = TextureCache::getInstance();
    Texture2D* later = cache->addImageDecodingLater(dir + "sheet.png");
    ASSERT_NE(later, nullptr);
    // The size has to be right before any pixel is read, since frames are cut from the sheet by
    // it.
    EXPECT_EQ(later->getPixelsWide(), 64);
    EXPECT_EQ(later->getPixelsHigh(), 32);
    EXPECT_EQ(cache->addImage(dir + "sheet.png"), later) << "one texture for the file";
    ASSERT_TRUE(FileUtils::writeStringToFile(kFormat2, dir + "sheet.plist"));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir + "sheet.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("plain")->getTexture(), later);
    // Steps of 7 and 9 give 5 rows of 8 points, 40 in all, which fall in all four quadrants.
    for (int y = 0; y < 32; y += 7)
        for (int x = 0; x < 64; x += 9) EXPECT_EQ(later->pixelAt(x, y), quadrant(x, y, 64, 32)) << x << "," << y;

    EXPECT_EQ(cache->addImageDecodingLater(dir + "missing.png"), nullptr);
    ASSERT_TRUE(FileUtils::writeStringToFile("not a picture", dir + "bad.png"));
    EXPECT_EQ(cache->addImageDecodingLater(dir + "bad.png"), nullptr);
}

// The fight sheet waits at the launch until the player heads for the map: nothing reads the file before
// startDecoding() (or a need), and the pixels are the file's as it is then.
TEST_F(CacheTest, ADeferredSheetReadsItsFileOnlyOnceItsDecodeIsStarted) {
    auto* cache = TextureCache::getInstance();
    Texture2D* later = cache->addImageDecodingLater(dir + "sheet.png", std::launch::deferred);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getPixelsWide(), 64);
    // The new picture keeps the size already reported and has one colour throughout. Had the file
    // been decoded at the request, the pixel read below would show a quadrant colour.
    ASSERT_TRUE(writePng(dir + "sheet.png", 64, 32, [](int, int) { return Color4B{9, 8, 7, 255}; }));
    cache->startDecoding(dir + "sheet.png");
    cache->startDecoding(dir + "sheet.png");  // once is enough; again changes nothing
    EXPECT_EQ(later->pixelAt(40, 20), (Color4B{9, 8, 7, 255}));
    cache->startDecoding(dir + "missing.png");  // nothing to start
}

// The bot never draws: its textures know their size from the header and read the file only when pixels
// are asked for. A file changed in between shows that nothing was decoded before.
TEST_F(CacheTest, DecodingOnFirstNeedReadsTheFileOnlyWhenPixelsAreAsked) {
    auto* cache = TextureCache::getInstance();
    // Must be set before the picture is requested, since it decides how addImage() loads it.
    cache->setDecodeOnFirstNeed(true);
    Texture2D* sheet = cache->addImage(dir + "sheet.png");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getPixelsWide(), 64);
    EXPECT_EQ(sheet->getPixelsHigh(), 32);
    // Both ways of asking share one entry per file in this mode too.
    EXPECT_EQ(cache->addImageDecodingLater(dir + "sheet.png"), sheet);
    ASSERT_TRUE(writePng(dir + "sheet.png", 64, 32, [](int, int) { return Color4B{9, 8, 7, 255}; }));
    EXPECT_EQ(sheet->pixelAt(40, 20), (Color4B{9, 8, 7, 255}));

    // Only the pixels are put off: a missing file or one that is no picture is still refused by
    // the call itself.
    EXPECT_EQ(cache->addImage(dir + "missing.png"), nullptr);
    ASSERT_TRUE(FileUtils::writeStringToFile("not a picture", dir + "bad.png"));
    EXPECT_EQ(cache->addImage(dir + "bad.png"), nullptr);
}

// Headless: decoded at once, delivered at the start of the next frame, never inside the call.
TEST_F(CacheTest, AsyncLoadsDeliverOnTheNextFrame) {
    std::vector<Texture2D*> got;
    // The callbacks hold a reference to got, so they must all have run before this test returns.
    TextureCache::getInstance()->addImageAsync(dir + "sheet.png", [&](Texture2D* t) { got.push_back(t); });
    // Asked for again before the first request is delivered: both callbacks run, and both get the
    // same texture.
    TextureCache::getInstance()->addImageAsync(dir + "sheet.png", [&](Texture2D* t) { got.push_back(t); });
    // A failed load is reported with null and not left out, so a caller that counts its answers
    // gets one for each request.
    TextureCache::getInstance()->addImageAsync(dir + "missing.png", [&](Texture2D* t) { got.push_back(t); });
    EXPECT_TRUE(got.empty());
    frame();
    ASSERT_EQ(got.size(), 3u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], TextureCache::getInstance()->getTextureForKey(dir + "sheet.png"));
    EXPECT_EQ(got[2], nullptr);
}

TEST_F(CacheTest, SheetsOfFormatTwoAndThreeGiveTheSameFrames) {
    for (const char* xml : {kFormat2, kFormat3}) {
        // Compares pointers, not text, which works because the loop copies the two constants
        // themselves.
        SCOPED_TRACE(xml == kFormat2 ? "format 2" : "format 3");
        ASSERT_TRUE(FileUtils::writeStringToFile(xml, dir + "sheet.plist"));
        auto* frames = SpriteFrameCache::getInstance();
        ASSERT_TRUE(frames->addSpriteFramesWithFile(dir + "sheet.plist"));
        SpriteFrame* plain = frames->getSpriteFrameByName("plain");
        SpriteFrame* turned = frames->getSpriteFrameByName("turned");
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(plain->getRect(), Rect(2, 3, 10, 12));
        EXPECT_FALSE(plain->isRotated());
        EXPECT_TRUE(turned->isRotated());
        // A turned frame keeps width and height in the order the sheet gives them; only the flag
        // tells that it is rotated.
        EXPECT_EQ(turned->getRect(), Rect(20, 0, 16, 8));
        EXPECT_EQ(turned->getOffset(), Vec2(1, -2));
        EXPECT_EQ(turned->getOriginalSize(), Size(20, 14));
        EXPECT_EQ(plain->getTexture()->getPixelsWide(), 64);
        // The sprite takes the untrimmed source size, 20 by 14, and not the 16 by 8 cut from the
        // sheet.
        EXPECT_EQ(Sprite::createWithSpriteFrameName("turned")->getContentSize(), Size(20, 14));
        // The next round writes another format to the same path, so the sheet must be fully
        // forgotten here, aliases included.
        frames->removeSpriteFramesFromFile(dir + "sheet.plist");
        EXPECT_EQ(frames->getSpriteFrameByName("plain"), nullptr);
        EXPECT_EQ(frames->getSpriteFrameByName("plain_alias"), nullptr);
        EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(dir + "sheet.plist"));
    }
}

TEST_F(CacheTest, BrokenSheetsAreRefusedWithoutFrames) {
    auto* frames = SpriteFrameCache::getInstance();
    // The first copy of the text is changed, and the second serves only to find the place; 9 is
    // the length of "sheet.png".
    const std::string noTexture = std::string(kFormat2).replace(std::string(kFormat2).find("sheet.png"), 9, "gone.png");
    // Three different failures: XML that is never closed, a root that is an array instead of a
    // dictionary, and a well-formed sheet whose picture does not exist.
    for (const std::string& xml : {std::string("<plist><dict>"), std::string("<plist><array/></plist>"), noTexture}) {
        ASSERT_TRUE(FileUtils::writeStringToFile(xml, dir + "broken.plist"));
        EXPECT_FALSE(frames->addSpriteFramesWithFile(dir + "broken.plist")) << xml.substr(0, 40);
    }
    EXPECT_FALSE(frames->addSpriteFramesWithFile(dir + "absent.plist"));
    // The third sheet lists valid frames, so this also shows that none of them is kept when the
    // texture cannot be loaded.
    EXPECT_EQ(frames->size(), 0u);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("plain"), nullptr);
}

TEST_F(CacheTest, PlistValuesReadNumbersRectsAndDefaults) {
    const Plist p = Plist::parse(R"(<plist><dict><key>r</key><string>{{1.5,-2},{3,4}}</string>
        <key>n</key><real>2.5</real><key>i</key><integer>7</integer><key>t</key><true/>
        <key>a</key><array><integer>1</integer><string>x</string></array></dict></plist>)");
    EXPECT_EQ(p["r"].asRect(), Rect(1.5f, -2, 3, 4));
    EXPECT_DOUBLE_EQ(p["n"].asNumber(), 2.5);
    EXPECT_DOUBLE_EQ(p["i"].asNumber(), 7);
    EXPECT_TRUE(p["t"].asBool());
    EXPECT_EQ(p["a"].array().size(), 2u);
    // A missing key gives a value that answers with the caller's fallback, and it can be indexed
    // further, so a chain of lookups needs no checks on the way.
    EXPECT_DOUBLE_EQ(p["missing"].asNumber(9), 9);
    EXPECT_EQ(p["missing"]["deeper"].asString("d"), "d");
}

TEST_F(CacheTest, AtlasRegionsBecomeSpriteFrames) {
    // The first line names the picture, which is found in the folder of the atlas file.
    ASSERT_TRUE(FileUtils::writeStringToFile(
        "sheet.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "part_a\n  rotate: false\n  xy: 2, 3\n  size: 10, 12\n  orig: 10, 12\n  offset: 0, 0\n  index: -1\n"
        "part_b\n  rotate: true\n  xy: 20, 0\n  size: 16, 8\n  orig: 20, 10\n  offset: 1, 2\n  index: -1\n",
        dir + "parts.atlas"));
    SkeletonAtlas* atlas = SkeletonAtlas::create(dir + "parts.atlas");
    ASSERT_NE(atlas, nullptr);
    SpriteFrame* b = atlas->findRegion("part_b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isRotated());
    EXPECT_EQ(b->getOriginalSize(), Size(20, 10));
    // Content of 20 by 10 with a region of 16 by 8 placed at (1, 2) leaves 3 units free on the
    // right and none at the top.
    EXPECT_EQ(b->getTrimmedRectInContent(), Rect(1, 2, 16, 8));  // libGDX padding left and below
    atlas->registerSpriteFrames();
    // Both lookups give the same object: registering shares the atlas's frames and does not copy
    // them.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("part_a"), atlas->findRegion("part_a"));
    EXPECT_EQ(SkeletonAtlas::create(dir + "parts.atlas"), atlas);
    // Atlases are cached by path, so this one would otherwise outlive the test.
    SkeletonAtlas::purgeCache();
}
