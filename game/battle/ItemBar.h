#pragma once
#include <cstdint>
#include <map>

// The six items of a level as rules: their stock, what a tap on an item's button does, and what a unit
// of each does to the level. The level carries the effects out through ItemEffects; the stock is the
// save's (ItemStock::save()) unless a test hands in another.
//
// Items in order: 0 "Line" (a long aim), 1 "Board" (the paddle), 2 "Cover" (the outer bins closed), the
// pre-level items, which a stage may lock; and 3 "Ultra", 4 "Bomb", 5 "Through", which change the loaded
// bubble into their own.
constexpr int kItemCount = 6;
constexpr int kFirstLauncherItem = 3;

constexpr bool isLauncherItem(int item) { return item >= kFirstLauncherItem && item < kItemCount; }
// The value code a launcher item gives the loaded bubble (VALUE_ULTRA, VALUE_ROW_BOMB, VALUE_FIREBALL).
uint8_t launcherValue(int item);

class ItemStock {
public:
    virtual ~ItemStock() = default;
    // The player's own, kept in the save data; 0 of everything without one.
    static ItemStock& save();
    virtual unsigned count(int item) const = 0;
    virtual void setCount(int item, unsigned count) = 0;
};

// What the items do to the level.
class ItemEffects {
public:
    virtual ~ItemEffects() = default;
    virtual void lengthenAim() = 0;     // "Line": the aim's dots follow every bounce
    virtual void raisePaddle() = 0;     // "Board": the paddle comes up under the bins
    virtual void closeOuterBins() = 0;  // "Cover"
    // The loaded bubble's value code, or -1 when nothing is loaded (between a dock and the refill).
    virtual int loadedValue() const = 0;
    virtual void setLoadedValue(uint8_t value) = 0;
};

// A tap on an item's button.
enum class ItemTap {
    Ignored,   // a launcher item with nothing loaded, or the loaded bubble already is that item
    Use,       // a unit is in stock
    Purchase,  // the stock is empty: the single-item purchase opens
};
ItemTap tapItem(int item, const ItemStock& stock, const ItemEffects& level);

// What using a unit came to.
struct ItemUse {
    bool applied = false;     // a unit was spent and its effect carried out
    bool greysButton = false;  // a pre-level item's button shows "used" for the rest of the level
    bool reported = false;    // analytics hear of it: used from the bar, not chosen before the level
};
// Spends a unit of `item` and carries out its effect; nothing happens without stock or, for a launcher
// item, without a loaded bubble. A loaded bubble holds one launcher item: the one it held goes back.
ItemUse useItem(int item, bool fromEntry, ItemStock& stock, ItemEffects& level);

// As on the stage-entry dialog: a stage may lock a pre-level item (flag 0 for its 1-based id) for players
// who have not unlocked it.
bool isItemLocked(int item, bool unlockedByPlayer, const std::map<uint32_t, uint8_t>& stageFlags);
