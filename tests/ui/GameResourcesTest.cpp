/*
 * Runs the interface helpers against the built pictures, skeletons and sounds instead of made-up
 * frames, to catch names and counts that the code expects but the assets lack. The fixture skips
 * its tests when the resources have not been built, and otherwise adds their folder to the search
 * path. Tests that need the base sheet load it themselves before they build anything from it. The
 * last test needs no engine: it compares the text of the game's sources with the text of the fight
 * sheet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/EventDispatcher.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/app/Audio.h"
#include "game/ui/Contrast.h"
#include "game/ui/LabelNum.h"
#include "game/ui/QuitConfirm.h"
#include "tests/ui/UiFixture.h"

// The same calls on the game's own built pictures and skeletons (skipped before the assets are built).
class GameResourcesTest : public UiFixture {
protected:
    void SetUp() override {
        const std::string root = std::string(BLIB_BINARY_DIR) + "/Resources";
        // GTEST_SKIP returns from here and the test body does not run, but googletest still calls
        // TearDown, so the base's TearDown has to cope with a set-up that never happened.
        if (!std::filesystem::exists(root + "/fight2.atlas"))
            GTEST_SKIP() << "no built resources in " << root;
        UiFixture::SetUp();
        blib::FileUtils::getInstance()->addSearchPath(root, true);
    }
};

TEST_F(GameResourcesTest, EffectFramesFillAllThirteenLists) {
    Helper::initFightBlibEffFrames();
    const std::pair<const std::vector<blib::SpriteFrame*>*, size_t> lists[] = {
        {&Helper::e_2_frames, 6},           {&Helper::e_blowup_frames, 7},
        {&Helper::e_dye1_frames, 6},        {&Helper::e_dye2_frames, 17},
        {&Helper::e_dye3_frames, 9},        {&Helper::e_fireball_frames, 4},
        {&Helper::e_fireball2_frames, 4},   {&Helper::e_flash3_frames, 3},
        {&Helper::e_glass_frames, 8},       {&Helper::e_invisible_frames, 7},
        {&Helper::e_lead_frames, 5},        {&Helper::e_reflectlight_frames, 6},
        {&Helper::e_transparent_frames, 6},
    };
    // The table holds pointers to the shared lists, so the sizes read here are those left by the
    // call above.
    for (auto& [list, count] : lists) EXPECT_EQ(list->size(), count);
    // Frames are numbered from 0, so the last of 17 is number 16.
    EXPECT_EQ(Helper::e_dye2_frames[16],
              blib::SpriteFrameCache::getInstance()->getSpriteFrameByName("e_dye2_run_16"));
    Helper::initFightBlibEffFrames();  // again: the lists are refilled, not doubled
    EXPECT_EQ(Helper::e_dye2_frames.size(), 17u);

    LabelNum* label = Helper::addLabelNum(scene, "1234567", {320, 480}, 0, true);
    // With separators on, the digits are grouped in threes from the right, so 1234567 has its
    // first dot straight after the 1, at glyph index 1.
    EXPECT_EQ(label->getGlyphs()[1]->getSpriteFrame(),
              blib::SpriteFrameCache::getInstance()->getSpriteFrameByName("ff_dot"));
    EXPECT_GT(label->getContentSize().width, 0);
}

TEST_F(GameResourcesTest, TheFightAtlasRegistersItsRegionsAndCarriesTheFinger) {
    blib::SkeletonAtlas* atlas = Helper::getFightAtlas();
    ASSERT_NE(atlas, nullptr);
    // A second call must return the same atlas rather than load another.
    EXPECT_EQ(Helper::getFightAtlas(), atlas);
    ASSERT_FALSE(atlas->getRegions().empty());
    // Comparing pointers shows that the cache holds the atlas's own regions and not copies of
    // them.
    for (auto& [name, region] : atlas->getRegions())
        EXPECT_EQ(blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(name), region.get()) << name;

    blib::SkeletonAnimation* finger = Helper::addFinger(scene, {100, 200}, 30);
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->getParent(), scene);
    EXPECT_EQ(finger->getPosition(), blib::Vec2(100, 200));
    EXPECT_FLOAT_EQ(finger->getRotation(), 30);
    EXPECT_FLOAT_EQ(finger->getScale(), 1.5f);
    ASSERT_NE(finger->getCurrent(0), nullptr);
    EXPECT_EQ(finger->getCurrent(0)->getAnimationName(), "run");
    EXPECT_TRUE(finger->getCurrent(0)->getLoop());

    // A skeleton without a parent is still built, just not attached; a missing skeleton file gives
    // null, which callers have to check.
    EXPECT_EQ(Helper::addSpine("e_finger.json", "e_finger.atlas", nullptr)->getParent(), nullptr);
    EXPECT_EQ(Helper::addSpine("no_such.json", "e_finger.atlas", scene), nullptr);
}

// A word without its twin would stay dark on the darkened panel; a twin of another size would move its line.
TEST_F(GameResourcesTest, EveryDarkLetteredWordHasALightTwinOfAboutItsSize) {
    auto* cache = blib::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("base.plist"));
    for (const std::string& word : Contrast::twinnedWords()) {
        // The list comes from the game code, so a word added there is checked here without
        // touching the test.
        SCOPED_TRACE(word);
        blib::SpriteFrame* dark = cache->getSpriteFrameByName(word);
        blib::SpriteFrame* light = cache->getSpriteFrameByName(word + ".hc");
        ASSERT_NE(dark, nullptr);
        ASSERT_NE(light, nullptr);
        // Up to 12 units of difference is accepted each way: a dark word 100 wide may have a twin
        // from 88 to 112.
        EXPECT_NEAR(light->getRect().size.width, dark->getRect().size.width, 12);
        EXPECT_NEAR(light->getRect().size.height, dark->getRect().size.height, 12);
    }
}

TEST_F(GameResourcesTest, TheQuitConfirmationBuildsFromTheBaseSheet) {
    // The sheet comes first because the page takes its pictures from the frame cache while it is
    // being built.
    ASSERT_TRUE(blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist"));
    auto* quit = pages->open<QuitConfirm>(PAGE_QUIT_CONFIRM);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(quit->getFrame(), nullptr);
    EXPECT_EQ(quit->getFrame()->getContentSize(), blib::Size(510, 500));
    frame(20);
    EXPECT_EQ(quit->getPanel()->getPosition(), blib::Vec2(320, 480));
    pages->close(PAGE_QUIT_CONFIRM);
}

TEST_F(GameResourcesTest, ButtonsClickWithTheClickSound) {
    ASSERT_TRUE(blib::AudioEngine::init(true));
    // The sound object lives inside the engine's lifetime: made after init, destroyed before end.
    Audio* audio = Audio::create_instance();
    ASSERT_TRUE(blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist"));
    int clicks = 0;
    Helper::addButton(scene, "bt_7", [&](blib::Ref*) { ++clicks; }, {320, 480});
    director->getEventDispatcher()->dispatchTouchBegan(1, {320, 480});
    // Pressing alone is silent; the sound belongs to the click, which comes on release.
    EXPECT_TRUE(audio->getSoundIds().empty());
    director->getEventDispatcher()->dispatchTouchEnded(1, {320, 480});
    EXPECT_EQ(clicks, 1);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(audio->getSoundIds().size(), 1u);
    EXPECT_EQ(blib::AudioEngine::getFile(audio->getSoundIds()[0]), "s_click.mp3");
    audio->stopSound();  // gives back its place among the four effects that may play at once
    Audio::destory_instance();
    blib::AudioEngine::end();
}

// Every picture tip named in the game's sources is a frame of the fight sheet, where the tips live: a
// missing one shows an empty tip frame, and the player learns nothing.
TEST(GameTips, EveryTipTheGameNamesHasItsPicture) {
    const std::string sheetPath = std::string(BLIB_BINARY_DIR) + "/Resources/fight.plist";
    if (!std::filesystem::exists(sheetPath)) GTEST_SKIP() << "no built resources";
    std::ifstream sheetFile(sheetPath);
    const std::string sheet((std::istreambuf_iterator<char>(sheetFile)), std::istreambuf_iterator<char>());
    // A set, so a tip named in several places is looked up once.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(BLIB_SOURCE_DIR) + "/game")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Every string literal that starts with "tip_".
        for (size_t at = text.find("\"tip_"); at != std::string::npos; at = text.find("\"tip_", at + 1)) {
            // For a literal whose opening quote is at 10 and closing quote at 18, this takes 7
            // characters from 11, as in tip_net. A literal that holds only the beginning of a name
            // is looked up just as it stands.
            const size_t end = text.find('"', at + 1);
            if (end != std::string::npos) names.insert(text.substr(at + 1, end - at - 1));
        }
    }
    // Guards against an empty scan, which would let the loop below pass without checking anything.
    EXPECT_GE(names.size(), 10u) << "the game names its tips in its sources";
    // Searching with the key tags around the name demands the whole name, so a longer name with
    // the same beginning does not count.
    for (const std::string& name : names)
        EXPECT_NE(sheet.find("<key>" + name + "</key>"), std::string::npos) << "no picture for \"" << name << "\"";
}
