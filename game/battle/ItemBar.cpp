/*
 * Decides what a tap on an item does and carries out the use of a unit. tapItem only reads the
 * stock and the loaded bubble to choose between ignoring, using and purchasing; useItem checks the
 * stock again, applies the effect and then takes the unit. Both reach the level and the stock
 * through interfaces, so the rules run without the game's screens or save.
 */
#include "game/battle/ItemBar.h"

#include "game/board/BLIB.h"
#include "game/progress/UserData.h"

namespace {
class SaveStock final : public ItemStock {
public:
    unsigned count(int item) const override {
        const UserData* data = UserData::getInstance();
        return data ? data->getItemCnt(static_cast<UserData::ItemType>(item)) : 0;
    }
    void setCount(int item, unsigned count) override {
        // Without save data the new count is dropped, which matches count() reporting 0.
        if (UserData* data = UserData::getInstance()) data->setItemCnt(static_cast<UserData::ItemType>(item), count);
    }
};
}  // namespace

ItemStock& ItemStock::save() {
    static SaveStock stock;
    return stock;
}

// Relies on the three value codes being consecutive and in item order: item 4 gives VALUE_ULTRA +
// 1. The range is not checked, so pass launcher items only.
uint8_t launcherValue(int item) { return static_cast<uint8_t>(VALUE_ULTRA + item - kFirstLauncherItem); }

ItemTap tapItem(int item, const ItemStock& stock, const ItemEffects& level) {
    if (item < 0 || item >= kItemCount) return ItemTap::Ignored;
    // Between a dock and the refill there is no bubble to change, and the item would be spent for nothing.
    if (isLauncherItem(item) && (level.loadedValue() < 0 || level.loadedValue() == launcherValue(item)))
        return ItemTap::Ignored;
    return stock.count(item) > 0 ? ItemTap::Use : ItemTap::Purchase;
}

ItemUse useItem(int item, bool fromEntry, ItemStock& stock, ItemEffects& level) {
    ItemUse use;
    if (item < 0 || item >= kItemCount) return use;
    // Only a unit in stock is used: a replay keeps the entry dialog's choice of a pre-level item whose stock
    // the first visit took.
    const unsigned count = stock.count(item);
    if (count == 0) return use;
    switch (item) {
    case 0: level.lengthenAim(); break;
    case 1: level.raisePaddle(); break;
    case 2: level.closeOuterBins(); break;
    default: {
        const int loaded = level.loadedValue();
        // Leaves before any stock is touched, so a use with nothing loaded costs no unit.
        if (loaded < 0) return use;
        const uint8_t value = launcherValue(item);
        if (isLauncherItemValue(static_cast<uint32_t>(loaded)) && loaded != value) {
            // Swapping gives the held item back: with 2 bombs and 1 \"Through\" in stock and a
            // bomb loaded, using \"Through\" leaves 3 bombs and 0 \"Through\". The held item
            // differs from the new one, so the count read earlier is still right when it is
            // written below.
            const int held = static_cast<int>(launcherItemOf(static_cast<uint32_t>(loaded)));
            stock.setCount(held, stock.count(held) + 1);
        }
        level.setLoadedValue(value);
        break;
    }
    }
    stock.setCount(item, count - 1);
    use.applied = true;
    use.greysButton = !isLauncherItem(item);
    use.reported = use.greysButton && !fromEntry;
    return use;
}

bool isItemLocked(int item, bool unlockedByPlayer, const std::map<uint32_t, uint8_t>& stageFlags) {
    if (item < 0 || item >= kFirstLauncherItem || unlockedByPlayer) return false;
    // Keys start at 1, so item 0 is looked up as 1. A stage that does not list the item leaves it
    // open; only an explicit 0 locks it.
    const auto found = stageFlags.find(static_cast<uint32_t>(item + 1));
    return found != stageFlags.end() && found->second == 0;
}
