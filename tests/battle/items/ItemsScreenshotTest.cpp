/*
 * Draws the level through a real SDL renderer, takes one picture with the item buttons and one
 * with them hidden, and counts the pixels that changed where the buttons belong. The view is made
 * inside open, so sdl is null before that call and the tests check it right after. Each shot also
 * sets width, which the pixel arithmetic needs.
 */
#include <cstdlib>
#include <filesystem>

#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlView.h"
#include "tests/battle/items/ItemsLevel.h"

// The level's item buttons drawn for real: some used, one loaded, some empty, the paddle and the covered
// bins showing. The picture stays in the build tree for eyes; the buttons must change the strip they
// stand on.
class ItemsScreenshotTest : public ItemsLevel {
protected:
    std::unique_ptr<blib::View> makeView(blib::Size design) override {
        blib::SdlViewOptions o;
        o.headless = true;
        o.frameSize = design;
        auto v = blib::SdlView::create(o);
        EXPECT_TRUE(v) << blib::SdlView::lastError();
        // The fixture's view owns the object; sdl is a borrowed pointer, null if the creation
        // failed.
        sdl = v.get();
        return v;
    }
    std::vector<uint8_t> shot(const std::string& name) {
        // A frame is drawn first, so that a change made just before, such as hiding the buttons,
        // is in the pixels read.
        frame();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(sdl->sdlRenderer()->readFrame(px, w, h));
        const std::string dir = std::string(BLIB_BINARY_DIR) + "/tests/battle/items";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sdl->saveScreenshot(dir + "/" + name + ".png"));
        width = w;
        return px;
    }
    blib::SdlView* sdl = nullptr;
    int width = 0;
};

TEST_F(ItemsScreenshotTest, TheItemButtonsAlongTheBottomOfATallScreen) {
    setCount(UserData::Line, 3);
    setCount(UserData::Board, 150);
    setCount(UserData::Cover, 1);
    setCount(UserData::Ultra, 2);
    open(proto());
    ASSERT_TRUE(sdl);
    ASSERT_TRUE(startPlaying());
    battle->onClickItem(UserData::Board);
    battle->onClickItem(UserData::Cover);
    battle->onClickItem(UserData::Ultra);
    battle->comboCount = 5;
    battle->combo(blib::Vec2());
    seconds(1.5);
    const std::vector<uint8_t> with = shot("items_tall");

    for (int i = 0; i < 6; ++i) battle->itemButton(i)->setVisible(false);
    const std::vector<uint8_t> without = shot("items_hidden");
    ASSERT_EQ(with.size(), without.size());
    // The row of buttons: screen y 90 ± 40 from the bottom, across the width.
    const int rows = static_cast<int>(with.size() / 4 / width);
    int differ = 0;
    // Rows count from the top, so 90 ± 40 from the bottom becomes rows - 130 up to rows - 50.
    for (int y = rows - 130; y < rows - 50; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            // The comparison adds 1 for a pixel whose red, green and blue differ by more than 30
            // in sum, and 0 otherwise.
            differ += std::abs(with[at] - without[at]) + std::abs(with[at + 1] - without[at + 1]) +
                          std::abs(with[at + 2] - without[at + 2]) > 30;
        }
    // An area of 40 by 40 for each of the six buttons, 9600 pixels.
    EXPECT_GT(differ, 6 * 40 * 40);
}

TEST_F(ItemsScreenshotTest, TheItemButtonsInTwoColumnsOnAShorterScreen) {
    setCount(UserData::Line, 3);
    setCount(UserData::Ultra, 2);
    open(proto(), {640, 960});
    ASSERT_TRUE(sdl);
    ASSERT_TRUE(startPlaying());
    battle->onClickItem(UserData::Line);
    seconds(0.5);
    const std::vector<uint8_t> with = shot("items_short");
    for (int i = 0; i < 6; ++i) battle->itemButton(i)->setVisible(false);
    const std::vector<uint8_t> without = shot("items_short_hidden");
    ASSERT_EQ(with.size(), without.size());
    // The two columns: screen x 40 and 600, from y 250 down by three buttons of 90.
    const int rows = static_cast<int>(with.size() / 4 / width);
    int differ = 0;
    // From 40 above the top button's centre (250) to 40 below the lowest one's (70): 260 rows,
    // sampled at ten columns.
    for (int y = rows - 290; y < rows - 30; ++y)
        for (int x : {20, 30, 40, 50, 60, 580, 590, 600, 610, 620}) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            differ += std::abs(with[at] - without[at]) + std::abs(with[at + 1] - without[at + 1]) +
                          std::abs(with[at + 2] - without[at + 2]) > 30;
        }
    // Half of the 2600 samples must differ.
    EXPECT_GT(differ, 10 * 260 / 2);
}
