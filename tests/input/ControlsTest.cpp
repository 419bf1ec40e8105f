// The bindings table is one table for the keyboard, the controller and the controls panel: what a
// button is heard as must be what the panel says it does, wherever it is pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/InputBindings.h"
#include "game/app/Controls.h"
#include "game/app/KeyRouter.h"

using blib::KeyCode;
using blib::PadButton;
using blib::Vec2;
using Action = Controls::Action;

// Checks both directions: a button listed in the table must map to one of that binding's own keys,
// and a mapped button must be listed somewhere. A change to either table alone fails here.
TEST(ControlsTest, EveryButtonIsHeardAsAKeyOfEachBindingThatListsIt) {
    std::set<PadButton> listed;
    for (const Controls::Binding& b : Controls::table())
        for (PadButton p : b.pads) {
            listed.insert(p);
            auto it = Controls::padKeys().find(p);
            // Must be an assert, because the next check reads through the iterator.
            ASSERT_NE(it, Controls::padKeys().end()) << blib::InputBindings::padName(p) << " is listed but bound to no key";
            EXPECT_NE(std::find(b.keys.begin(), b.keys.end(), it->second), b.keys.end())
                << blib::InputBindings::padName(p) << " is heard as " << blib::InputBindings::keyName(it->second)
                << ", which does not \"" << b.what << "\"";
        }
    for (const auto& [pad, key] : Controls::padKeys())
        EXPECT_TRUE(listed.count(pad)) << blib::InputBindings::padName(pad) << " is bound but the panel never shows it";
}

TEST(ControlsTest, NoKeyMeansTwoThingsInOnePlace) {
    for (bool level : {true, false}) {
        // A fresh set for each place, since a key may mean one thing in a level and another
        // outside it: BACK both pauses and goes back.
        std::set<KeyCode> seen;
        for (const Controls::Binding& b : Controls::table()) {
            if (b.inLevel != level) continue;
            for (KeyCode k : b.keys)
                EXPECT_TRUE(seen.insert(k).second) << blib::InputBindings::keyName(k) << " is bound twice";
        }
    }
}

TEST(ControlsTest, TheKeysOfTheIssueDoWhatItSays) {
    struct Case {
        Action action;
        KeyCode key;
    } cases[] = {
        {Action::AIM_LEFT, KeyCode::LEFT}, {Action::AIM_RIGHT, KeyCode::RIGHT}, {Action::FINE, KeyCode::SHIFT},
        {Action::FIRE, KeyCode::SPACE},    {Action::FIRE, KeyCode::UP},         {Action::SWAP, KeyCode::TAB},
        {Action::PAUSE, KeyCode::P},       {Action::PAUSE, KeyCode::BACK},      {Action::BACK, KeyCode::BACK},
        {Action::PRESS, KeyCode::ENTER},   {Action::SCROLL, KeyCode::PAGE_UP},  {Action::SCROLL, KeyCode::PAGE_DOWN},
    };
    for (const Case& c : cases) EXPECT_TRUE(Controls::is(c.action, c.key)) << blib::InputBindings::keyName(c.key);
    // ENTER presses the focused button and must not fire as well.
    EXPECT_FALSE(Controls::is(Action::FIRE, KeyCode::ENTER));
    EXPECT_EQ(Controls::itemForKey(KeyCode::NUM_1), 1);
    EXPECT_EQ(Controls::itemForKey(KeyCode::NUM_6), 6);
    // Zero means no item. NUM_7 tests the upper end of the range 1 to 6, and NUM_0 the lower.
    EXPECT_EQ(Controls::itemForKey(KeyCode::NUM_7), 0);
    EXPECT_EQ(Controls::itemForKey(KeyCode::NUM_0), 0);
}

TEST(ControlsTest, KeyNamesRoundTrip) {
    // These are the exact names keyName gives back, so a second spelling for a key could be read
    // but would fail the way back.
    for (const char* name : {"back", "escape", "space", "enter", "tab", "left", "right", "up", "down", "pageup",
                             "pagedown", "f11", "shift", "a", "z", "0", "9"}) {
        const KeyCode k = blib::InputBindings::keyFromName(name);
        EXPECT_NE(k, KeyCode::NONE) << name;
        EXPECT_EQ(blib::InputBindings::keyName(k), name);
    }
    // A name outside the known ones gives NONE, not some neighbouring key.
    EXPECT_EQ(blib::InputBindings::keyFromName("f12"), KeyCode::NONE);
}

// The start position is itself in the list, so the search must pass over it.
TEST(ControlsTest, TheFocusMovesToTheNearestButtonThatWay) {
    // A row of three, one button above the middle one and one far up on the right.
    const std::vector<Vec2> at{{100, 100}, {200, 100}, {300, 100}, {200, 200}, {320, 400}};
    struct Case {
        // An index into the positions above.
        int from;
        Vec2 dir;
        // The index expected to gain the focus, or -1 when nothing lies that way. Buttons in the
        // same row do not count as up or down, so index 2 finds nothing below it.
        int to;
    } cases[] = {
        {1, {1, 0}, 2}, {1, {-1, 0}, 0}, {0, {-1, 0}, -1},  // nothing further left
        {1, {0, 1}, 3}, {0, {0, 1}, 3},  {3, {0, 1}, 4},    {2, {0, -1}, -1},
        {3, {0, -1}, 1},  // straight down beats the nearer corners
    };
    // From index 3 at (200, 200) going down, the middle button is 100 away and the corners about
    // 141. A diagonal still counts when nothing is straighter: index 0 going up reaches index 3.
    for (const Case& c : cases)
        EXPECT_EQ(KeyRouter::nearestInDirection(at[size_t(c.from)], c.dir, at), c.to) << c.from << " towards "
                                                                                      << c.dir.x << "," << c.dir.y;
}
