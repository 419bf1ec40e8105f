#pragma once
#include <string>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "game/progress/Net.h"
#include "game/ui/Dialog.h"

namespace blib {
class ClippingNode;
class Ref;
class Scale9Sprite;
class TextField;
class Touch;
}  // namespace blib

// The coupon page (PAGE_TAG 23): the player types a code, the game server decides, and an accepted
// code's rewards (items, lives, coins) are credited and shown rising from the centre of the screen.
class PageCDKey : public Dialog {
public:
    // Appends the first string of every element of "Cdkey.cfg"; false when the file is damaged.
    bool loadCdkeyCfg();
    bool loadCdkeyCfgFrom(const uint8_t* data, size_t size, std::string& why);

    bool init() override;
    void onEnter() override;
    void onExit() override;

    bool onTouchBegan(blib::Touch* touch, void* event);
    void onClickSure(blib::Ref* button);
    void onClickClose(blib::Ref* button);
    // What the reply to a code does: tips for refused codes, rewards for an accepted one.
    void onCouponReply(Net::NetErr err, const std::string& text);

    const std::vector<std::string>& getTexts() const { return m_texts; }
    blib::TextField* getField() const { return m_field; }
    blib::Scale9Sprite* getSlot() const { return m_slot; }
    // The width inside the slot that the text is shown in.
    static float fieldRoom();

    // What a reply's rewards add up to, per kind in the order each kind first appears; entries of an
    // unknown type or an amount below 1 are left out, and each sum stops at the counters' limit.
    struct Credit {
        int type = 0;
        unsigned num = 0;
    };
    static std::vector<Credit> totals(const std::vector<Net::CouponReward>& rewards);

private:
    void addDecorations();
    void fitField();
    // Credits the rewards and shows each kind rising; returns how many kinds added anything.
    size_t credit(const std::vector<Net::CouponReward>& rewards);

    std::vector<std::string> m_texts;
    blib::Scale9Sprite* m_slot = nullptr;
    blib::TextField* m_field = nullptr;
    blib::ClippingNode* m_fieldClip = nullptr;
    std::string m_fittedText;  // the text the field was last fitted to
    bool m_fitted = false;
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_touch;
};
