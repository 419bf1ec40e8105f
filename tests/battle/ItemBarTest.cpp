/*
 * Checks the item rules without running a level. useItem and tapItem work through two interfaces,
 * and here both are hand-written fakes: one holds the stock per item, the other keeps the loaded
 * value and a string of the effects asked for. Each table row builds its own pair, so no row sees
 * what another left behind. A use is judged by the flags it returns and by the state left in both
 * fakes, a tap by its answer and by the effect string staying empty. The lock rule takes plain
 * arguments and needs neither.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/battle/ItemBar.h"
#include "game/board/BLIB.h"

namespace {
class TableStock final : public ItemStock {
public:
    explicit TableStock(std::array<unsigned, kItemCount> counts) : m_counts(counts) {}
    // The index is not checked, so the rows with items 6 and -1 rely on the range being tested
    // before the stock is asked.
    unsigned count(int item) const override { return m_counts[static_cast<size_t>(item)]; }
    void setCount(int item, unsigned count) override { m_counts[static_cast<size_t>(item)] = count; }
    std::array<unsigned, kItemCount> m_counts;
};

// Records what the items did, as one letter each: L long aim, P paddle, C caps, and the loaded value.
class RecordingLevel final : public ItemEffects {
public:
    explicit RecordingLevel(int loaded) : loaded(loaded) {}
    void lengthenAim() override { done += "L"; }
    void raisePaddle() override { done += "P"; }
    void closeOuterBins() override { done += "C"; }
    int loadedValue() const override { return loaded; }
    void setLoadedValue(uint8_t value) override { loaded = value; }
    std::string done;
    // An int although setLoadedValue takes a uint8_t, because it must also hold kNothing, which is
    // -1.
    int loaded;
};

constexpr int kNothing = -1;
}  // namespace

TEST(ItemBarTest, AUnitDoesWhatItsItemDoesAndALoadedBubbleHoldsOneLauncherItem) {
    const struct {
        const char* what;
        int item;
        // Indexed by item number, so {0, 3, 0, 0, 0, 0} is three units of item 1.
        std::array<unsigned, kItemCount> stock;
        int loaded;
        // The first two rows differ here: item 0 is applied and greys its button either way, but a
        // unit chosen before the level is not reported.
        bool fromEntry;
        // after
        bool applied, greys, reported;
        std::string done;
        int loadedAfter;
        std::array<unsigned, kItemCount> stockAfter;
    } cases[] = {
        {"line from the bar", 0, {1, 0, 0, 0, 0, 0}, 2, false, true, true, true, "L", 2, {0, 0, 0, 0, 0, 0}},
        {"line chosen before the level", 0, {2, 0, 0, 0, 0, 0}, 2, true, true, true, false, "L", 2, {1, 0, 0, 0, 0, 0}},
        {"board", 1, {0, 3, 0, 0, 0, 0}, 2, false, true, true, true, "P", 2, {0, 2, 0, 0, 0, 0}},
        {"cover", 2, {0, 0, 1, 0, 0, 0}, 2, false, true, true, true, "C", 2, {0, 0, 0, 0, 0, 0}},
        {"ultra loads its bubble", 3, {0, 0, 0, 1, 0, 0}, 2, false, true, false, false, "", VALUE_ULTRA,
         {0, 0, 0, 0, 0, 0}},
        {"a bomb over a loaded fireball gives the fireball back", 4, {0, 0, 0, 0, 1, 0}, VALUE_FIREBALL, false,
         true, false, false, "", VALUE_ROW_BOMB, {0, 0, 0, 0, 0, 1}},
        {"through with nothing loaded waits in the stock", 5, {0, 0, 0, 0, 0, 1}, kNothing, false, false, false,
         false, "", kNothing, {0, 0, 0, 0, 0, 1}},
        {"an empty stock does nothing", 0, {0, 5, 5, 5, 5, 5}, 2, false, false, false, false, "", 2,
         {0, 5, 5, 5, 5, 5}},
        {"no such item", 6, {1, 1, 1, 1, 1, 1}, 2, false, false, false, false, "", 2, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TableStock stock(c.stock);
        RecordingLevel level(c.loaded);
        // In the bomb row one unit of item 4 is spent and the fireball it displaces goes back as a
        // unit of item 5, so the stock ends as {0, 0, 0, 0, 0, 1}.
        const ItemUse use = useItem(c.item, c.fromEntry, stock, level);
        EXPECT_EQ(use.applied, c.applied);
        EXPECT_EQ(use.greysButton, c.greys);
        EXPECT_EQ(use.reported, c.reported);
        EXPECT_EQ(level.done, c.done);
        EXPECT_EQ(level.loaded, c.loadedAfter);
        // Comparing the whole array also catches a unit taken from or given to the wrong item.
        EXPECT_EQ(stock.m_counts, c.stockAfter);
    }
}

TEST(ItemBarTest, ATapUsesAUnitAsksForAPurchaseOrIsIgnored) {
    const struct {
        const char* what;
        int item;
        unsigned stock;
        int loaded;
        ItemTap tap;
    } cases[] = {
        {"in stock", 1, 1, 2, ItemTap::Use},
        {"out of stock", 1, 0, 2, ItemTap::Purchase},
        {"a launcher item out of stock", 4, 0, 2, ItemTap::Purchase},
        {"a launcher item with nothing loaded", 4, 0, kNothing, ItemTap::Ignored},
        {"the loaded bubble already is that item", 5, 3, VALUE_FIREBALL, ItemTap::Ignored},
        {"a pre-level item needs nothing loaded", 0, 1, kNothing, ItemTap::Use},
        {"no such item", -1, 1, 2, ItemTap::Ignored},
    };
    for (const auto& c : cases) {
        std::array<unsigned, kItemCount> counts{};
        // For item -1 the counts stay zero, since writing the stock would land outside the array.
        if (c.item >= 0 && c.item < kItemCount) counts[static_cast<size_t>(c.item)] = c.stock;
        TableStock stock(counts);
        RecordingLevel level(c.loaded);
        // Item 4 with no stock gives Purchase over a loaded bubble but Ignored with nothing
        // loaded, so the launcher has a say before the stock does.
        EXPECT_EQ(tapItem(c.item, stock, level), c.tap) << c.what;
        EXPECT_EQ(level.done, "") << c.what << ": a tap alone changes nothing";
    }
}

TEST(ItemBarTest, AStageLocksAPreLevelItemOnlyForPlayersWhoHaveNotUnlockedIt) {
    // The keys are item numbers plus one. Item 0 reads key 1, whose 0 locks it; item 2 finds no
    // key 3 and stays open; key 4 would lock item 3, but launcher items ignore their flag.
    const std::map<uint32_t, uint8_t> flags = {{1, 0}, {2, 1}, {4, 0}};
    EXPECT_TRUE(isItemLocked(0, false, flags));
    EXPECT_FALSE(isItemLocked(0, true, flags));
    EXPECT_FALSE(isItemLocked(1, false, flags)) << "flag 1 offers it";
    EXPECT_FALSE(isItemLocked(2, false, flags)) << "no flag";
    EXPECT_FALSE(isItemLocked(3, false, flags)) << "launcher items are never locked";
}
