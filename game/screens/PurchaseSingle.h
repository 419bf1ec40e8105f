#pragma once
#include <cstdint>

#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Ref;
class Sprite;
}  // namespace blib
class LabelNum;

// The small dialog that sells one unit of one item inside a level (PAGE_TAG 18). The level pauses while it
// is open; a purchase fires event 10 and then event 8 with the item, and the level uses the unit at once.
class PurchaseSingle final : public Dialog {
public:
    bool init() override { return init(0u); }
    bool init(unsigned item);

    // Nothing changes for an item without a prototype.
    void updateWithId(unsigned item);
    void onClickPurchase(blib::Ref* sender);
    void onClickClose(blib::Ref* sender);
    using Dialog::close;
    void close();
    void onEnter() override;

    // The stage the level reports with a purchase; the level sets it.
    void setStageId(unsigned stage) { m_stageId = stage; }
    unsigned getStageId() const { return m_stageId; }
    unsigned getItem() const { return m_item; }
    uint32_t getPrice() const { return m_price; }
    blib::Button* getBuyButton() const { return m_buy; }

private:
    using Dialog::init;

    blib::Sprite* m_icon = nullptr;
    blib::Sprite* m_title = nullptr;
    blib::Sprite* m_desc = nullptr;
    blib::Button* m_buy = nullptr;
    LabelNum* m_priceLbl = nullptr;
    unsigned m_item = 0;
    uint32_t m_itemType = 0;
    uint32_t m_price = 0;
    uint32_t m_unlockPrice = 0;
    unsigned m_stageId = 0;
    bool m_hasItem = false;
};
