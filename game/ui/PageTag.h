#pragma once
#include <cstdint>

// The identifier of every page the registry knows; each page class has one fixed tag.
enum PAGE_TAG : int32_t {
    PAGE_START = 0,
    PAGE_HOME = 1,
    PAGE_STAGE_ENTER = 3,
    PAGE_BATTLE = 4,
    PAGE_SIGN = 5,
    PAGE_ITEM = 6,
    PAGE_PAUSE = 9,
    PAGE_UNLOCK_STAGE = 10,
    PAGE_UNLOCK_ITEM = 11,
    PAGE_CONFIRM = 12,
    PAGE_QUIT_CONFIRM = 13,
    PAGE_REPLAY_CONFIRM = 14,
    PAGE_WIN = 15,
    PAGE_FAILURE = 16,
    PAGE_PURCHASE_SINGLE = 18,
    PAGE_CDKEY = 23,
    PAGE_DEBUG = 24,
};

// Event bus ids (see Helper::fireEvent). 0 is never an event: it means "all" when unregistering.
enum EventId : int {
    EVT_PAGE_OPENED = 1,
    EVT_PAGE_ENTERED = 2,
    EVT_PAGE_CLOSING = 3,
    EVT_PAGE_CLOSED = 4,
    EVT_CONFIRMED = 5,
    EVT_CANCELLED = 6,
    EVT_ITEM_BOUGHT_IN_BATTLE = 8,
    EVT_COINS_CHANGED = 9,
    EVT_ITEMS_CHANGED = 10,
    EVT_STAGE_BUILT = 11,
    EVT_OPENING_STEP_DONE = 12,
    EVT_ITEM_UNLOCKED = 13,
    EVT_LIVES_CHANGED = 14,
    EVT_CLOUD_DONE = 17,
    EVT_BLIB_EFFECT_DONE = 19,
};

// Small integers travel in the event's data pointer itself.
inline void* eventData(intptr_t value) { return reinterpret_cast<void*>(value); }
inline intptr_t eventValue(void* data) { return reinterpret_cast<intptr_t>(data); }
