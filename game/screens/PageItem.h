#pragma once
#include <array>
#include <functional>

#include "game/progress/UserData.h"
#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Ref;
class ScrollView;
class Sprite;
}  // namespace blib
class LabelNum;

// The item shop opened from the home map (PAGE_TAG 6): a scrolling list of the six items, each with its
// price, the player's stock and a buy button. It also owns the item table read from "props.cfg".
class PageItem final : public Dialog {
public:
    static constexpr int kItems = 6;

    // Appends the items of "props.cfg" to s_itemProtos; a missing or malformed file adds none.
    static void loadAllItemProto();

    static PageItem* create();
    bool init() override;

    void onPurchaseClicked(blib::Ref* sender);
    static bool isShowNum(UserData::ItemType type);
    // Shows every stock label that has something to show ("99" for more than 99).
    void updateItemNums();
    using Dialog::close;
    void close(Done done) override;
    void onClickClose(blib::Ref* sender);

    void onEnter() override;
    void onExit() override;

    blib::ScrollView* getList() const { return m_list; }
    blib::Button* getBuyButton(int item) const { return m_buy[item]; }
    LabelNum* getStockLabel(int item) const { return m_stock[item]; }
    blib::Sprite* getUpperArrow() const { return m_arrowUp; }
    blib::Sprite* getLowerArrow() const { return m_arrowDown; }

private:
    using Dialog::init;
    void addRow(int item);
    void followScroll();
    // The home map's coin counter follows "Coin" on event 9 while it is on screen.
    void showCoinsOnHome();

    blib::ScrollView* m_list = nullptr;
    blib::Sprite* m_arrowUp = nullptr;
    blib::Sprite* m_arrowDown = nullptr;
    std::array<blib::Button*, kItems> m_buy{};
    std::array<LabelNum*, kItems> m_stock{};
    blib::Button* m_ultraBuy = nullptr;  // where the tutorial points
};
