#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "game/app/GameApplication.h"
#include "tests/support/TempDir.h"

TEST(ScreenFitTest, DesignSizeForFrames) {
    struct Case {
        float w, h, designW, designH;
    } cases[] = {
        {720, 1280, 640, 640 / 0.5625f},  // narrower than 2:3: 640 wide
        {768, 1024, 720, 960},            // wider: 960 high
        {640, 960, 640, 960},             // exactly 2:3
        {1080, 2400, 640, 640 / 0.45f},
        {1280, 720, 960 * 1280 / 720.0f, 960},
    };
    for (const auto& c : cases) {
        DesignSize d = designSizeForFrame(c.w, c.h);
        EXPECT_FLOAT_EQ(d.width, c.designW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(d.height, c.designH) << c.w << "x" << c.h;
    }
}

// A desktop frame wider than 3:4 plays in a centred area of the level's 640:1136 shape, so that the design
// is never shorter than the board and its tray; a narrower frame plays whole, by the rule above.
TEST(ScreenFitTest, DesktopFramesPlayInAreaNoWiderThanTheLevel) {
    struct Case {
        float w, h, designW, designH;
    } cases[] = {
        {1280, 720, 640, 1136},  // landscape: the tray was cut off and the items stood in the bars
        {640, 960, 640, 960},    // 2:3 and 3:4 are surfaces of the rule above and keep it
        {768, 1024, 720, 960},
        {800, 1000, 640, 1136},  // wider than 3:4: only a desktop window
        {640, 1136, 640, 1136},  // the headless default, exactly at the limit
        {540, 960, 640, 640 / 0.5625f},
        {1080, 2400, 640, 640 / 0.45f},
    };
    for (const auto& c : cases) {
        const DesignSize area = playAreaForFrame(c.w, c.h);
        EXPECT_LE(area.width, c.w);
        EXPECT_FLOAT_EQ(area.height, c.h);
        const DesignSize d = designSizeForFrame(area.width, area.height);
        EXPECT_FLOAT_EQ(d.width, c.designW) << c.w << "x" << c.h;
        EXPECT_NEAR(d.height, c.designH, 0.01f) << c.w << "x" << c.h;
    }
}

TEST(ScreenFitTest, CopyToWritableFolderCopiesOnce) {
    namespace fs = std::filesystem;
    const blib::test::TempDir temp("copy");
    const fs::path root = temp.path();
    fs::create_directories(root / "res");
    auto* files = blib::FileUtils::getInstance();
    files->setSearchPaths({(root / "res").string()});
    files->setWritablePath((root / "data").string());
    blib::FileUtils::writeStringToFile("first", (root / "res" / "icon.png").string());

    copyFileToWritablePath("icon.png");
    EXPECT_EQ(files->getStringFromFile((root / "data" / "icon.png").string()), "first");
    blib::FileUtils::writeStringToFile("second", (root / "res" / "icon.png").string());
    copyFileToWritablePath("icon.png");
    EXPECT_EQ(files->getStringFromFile((root / "data" / "icon.png").string()), "first");

    copyFileToWritablePath("missing.png");  // a missing asset leaves an empty file
    EXPECT_TRUE(fs::exists(root / "data" / "missing.png"));
    EXPECT_EQ(fs::file_size(root / "data" / "missing.png"), 0u);
}
