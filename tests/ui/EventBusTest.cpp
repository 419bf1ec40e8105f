/*
 * Checks the event bus that pages and game code share: listeners are kept per owner address and
 * event id, and an owner can drop one id or all of them.
 */
#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"

class EventBusTest : public UiFixture {};

TEST_F(EventBusTest, ASecondListenerOfAnOwnerReplacesTheFirst) {
    int first = 0, second = 0;
    Helper::regEventListener(EVT_PAGE_CLOSED, [&](blib::EventCustom*) { ++first; }, &first);
    Helper::regEventListener(EVT_PAGE_CLOSED, [&](blib::EventCustom*) { ++second; }, &first);
    Helper::fireEvent(EVT_PAGE_CLOSED, eventData(PAGE_SIGN));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The callbacks capture locals by reference, so they must be dropped before the test returns.
    Helper::unregEventListener(&first, 0);
}

TEST_F(EventBusTest, UnregisteringWithZeroDropsEveryListenerOfTheOwner) {
    int calls = 0;
    int owner = 0;
    for (int id : {EVT_PAGE_CLOSED, EVT_COINS_CHANGED, EVT_LIVES_CHANGED})
        Helper::regEventListener(id, [&](blib::EventCustom*) { ++calls; }, &owner);
    // Only this id goes: the coins event then finds no listener, the lives event still does, and
    // the count is 1.
    Helper::unregEventListener(&owner, EVT_COINS_CHANGED);
    Helper::fireEvent(EVT_COINS_CHANGED);
    Helper::fireEvent(EVT_LIVES_CHANGED);
    EXPECT_EQ(calls, 1);
    Helper::unregEventListener(&owner, 0);
    Helper::fireEvent(EVT_PAGE_CLOSED);
    Helper::fireEvent(EVT_LIVES_CHANGED);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Helper::g_listeners.count(&owner), 0u);
    Helper::unregEventListener(&owner, 0);  // unknown owner: nothing
}

TEST_F(EventBusTest, DataTravelsInThePointer) {
    intptr_t got = -1;
    Helper::regEventListener(EVT_ITEM_UNLOCKED, [&](blib::EventCustom* e) { got = eventValue(e->getUserData()); }, &got);
    // The number itself is packed into the pointer, so nothing is allocated or freed.
    Helper::fireEvent(EVT_ITEM_UNLOCKED, eventData(2));
    EXPECT_EQ(got, 2);
    Helper::unregEventListener(&got, 0);
}
