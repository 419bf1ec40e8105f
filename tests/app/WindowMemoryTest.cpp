/*
 * Checks that a window record survives being written as text and read back, and that damaged text
 * gives no record at all.
 */
#include <gtest/gtest.h>

#include "game/app/WindowMemory.h"

TEST(WindowMemoryTest, ARecordReadsBackAsItWasWritten) {
    // The second state has a negative x, as on a screen left of the main one.
    const blib::WindowState states[] = {{120, 80, 540, 960, false}, {-1600, 0, 1280, 720, true}};
    for (const blib::WindowState& s : states) {
        const auto back = WindowMemory::parse(WindowMemory::format(s));
        ASSERT_TRUE(back) << WindowMemory::format(s);
        EXPECT_EQ(back->x, s.x);
        EXPECT_EQ(back->y, s.y);
        EXPECT_EQ(back->width, s.width);
        EXPECT_EQ(back->height, s.height);
        EXPECT_EQ(back->fullscreen, s.fullscreen);
    }
}

// A record that does not read back whole leaves the window to open as on a first launch.
TEST(WindowMemoryTest, ARecordThatDoesNotReadIsIgnored) {
    // A whole record is five integers: x, y, width, height and a fullscreen flag of 0 or 1. Here
    // one field at a time is missing, extra, unreadable or out of range.
    for (const char* text : {"", "1 2 540 960", "1 2 540 960 1 extra", "1 2 540 960 2", "1 2 20 960 0",
                             "1 2 540 99999 0", "x 2 540 960 0", "1 2 540 960 0.5", "99999999 0 540 960 0"})
        EXPECT_FALSE(WindowMemory::parse(text)) << "'" << text << "'";
}
