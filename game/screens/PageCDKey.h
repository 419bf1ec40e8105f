#pragma once
#include <string>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "game/progress/Net.h"
#include "game/ui/Dialog.h"

namespace blib {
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

private:
    void addDecorations();
    void credit(int type, int num, float delay);

    std::vector<std::string> m_texts;
    blib::Scale9Sprite* m_slot = nullptr;
    blib::TextField* m_field = nullptr;
    blib::RefPtr<blib::EventListenerTouchOneByOne> m_touch;
};
