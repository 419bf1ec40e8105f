/*
 * Loads the game's generated resource files through the engine's own readers and plays every
 * skeleton animation to its end. The fixture finds the resource directory and makes it the search
 * root, and the tests then walk its files by extension and load them by bare name. Without
 * generated resources the tests are skipped rather than failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/fx/SkeletonData.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Plist.h"
#include "tests/render/HeadlessFixture.h"

using namespace blib;
namespace fs = std::filesystem;

namespace {
// The game's generated resources, when a build made them: every sheet, particle file and skeleton must
// load with the engine's readers, and every skeleton animation must complete.
class ResourcesTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // The directory in the build tree wins over the one in the source tree; the presence of
        // fight.plist marks a directory as filled.
        for (const std::string& dir : {std::string(BLIB_BINARY_DIR) + "/Resources", std::string(BLIB_SOURCE_DIR) + "/build/Resources"})
            if (fs::exists(dir + "/fight.plist")) {
                root = dir;
                break;
            }
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it must
        // cope with nothing having been loaded.
        if (root.empty()) GTEST_SKIP() << "no generated resources in this build";
        FileUtils::getInstance()->setDefaultResourceRoots({root});
    }
    void TearDown() override {
        SkeletonData::purgeCache();
        SkeletonAtlas::purgeCache();
        HeadlessFixture::TearDown();
    }
    // Returns bare file names from the top level only, ready for lookup through the resource root.
    // They are sorted because directory iteration has no specified order, which keeps runs and
    // failure messages comparable.
    std::vector<std::string> files(const std::string& ext) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().extension() == ext) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string root;
};
}  // namespace

TEST_F(ResourcesTest, EverySheetAndParticleFileLoads) {
    int sheets = 0, particles = 0;
    for (const std::string& f : files(".plist")) {
        const Plist p = Plist::parseFile(f);
        ASSERT_EQ(p.kind(), Plist::Kind::Dict) << f;
        // A "frames" key marks a sprite sheet; any other plist is taken to be a particle file and
        // must load as one.
        if (p.has("frames")) {
            EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(f)) << f;
            ++sheets;
        } else {
            ParticleSystem* s = ParticleSystem::create(f);
            ASSERT_NE(s, nullptr) << f;
            EXPECT_GT(s->getTotalParticles(), 0) << f;
            EXPECT_GT(s->getEmissionRate(), 0) << f;
            ++particles;
        }
    }
    // Without these two checks, a directory lacking either kind of file would pass unnoticed.
    EXPECT_GT(sheets, 0);
    EXPECT_GT(particles, 0);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("dialog_1"), nullptr);
}

TEST_F(ResourcesTest, EverySkeletonLoadsAndEachAnimationCompletes) {
    int skeletons = 0;
    for (const std::string& json : files(".json")) {
        // Drops the five characters of ".json", so "fight2.json" looks for "fight2.atlas". A JSON
        // file with no such partner is not treated as a skeleton.
        const std::string name = json.substr(0, json.size() - 5);
        if (!fs::exists(root + "/" + name + ".atlas")) continue;
        SkeletonAnimation* s = SkeletonAnimation::createWithJsonFile(json, name + ".atlas");
        ASSERT_NE(s, nullptr) << json;
        ++skeletons;
        scene->addChild(s);
        for (const auto& [anim, data] : s->getSkeletonData()->getAnimations()) {
            int completions = 0;
            // The listener refers to this round's counter, so it has to be replaced before the
            // next animation starts.
            s->setCompleteListener([&](TrackEntry*) { ++completions; });
            s->setAnimation(0, anim, false);
            // The cast rounds down and the two extra frames make up for it: 0.51 s gives 30 + 2 =
            // 32 frames where 31 are needed.
            const int frames = static_cast<int>(data.duration * 60) + 2;
            frame(frames);
            EXPECT_EQ(completions, 1) << json << " " << anim << " (" << data.duration << " s)";
        }
        // An attachment whose region is not in the atlas has a null region. One match per skeleton
        // is enough, so this catches a wrong atlas, not a single missing picture.
        bool drawsSomething = false;
        for (const auto& slot : s->getSkeletonData()->getSlots())
            for (const auto& [att, a] : slot.attachments) drawsSomething |= a.region != nullptr;
        EXPECT_TRUE(drawsSomething) << json << ": no attachment found its region in " << name << ".atlas";
        // Taken out of the scene so that it no longer advances while later skeletons are played.
        s->removeFromParent();
    }
    EXPECT_GT(skeletons, 10);
    SkeletonAtlas* fight = SkeletonAtlas::create("fight2.atlas");
    ASSERT_NE(fight, nullptr);
    fight->registerSpriteFrames();
    EXPECT_GT(fight->getRegions().size(), 10u);
}
