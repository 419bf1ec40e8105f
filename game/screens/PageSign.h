#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/progress/Net.h"
#include "game/ui/Dialog.h"

namespace blib {
class Button;
class Node;
class Ref;
class Sprite;
}  // namespace blib

struct SIGN_ITEM {
    uint32_t id;     // 1..6 an item in item order, 8 coins
    uint32_t count;
};

// One day of the cycle: days 1-6 give one reward, day 7 three (its two extras first, then its own).
struct UI_SIGN_PROTO {
    std::vector<SIGN_ITEM> items;
};

// index = day - 1; empty until "sign.cfg" has been read.
extern std::vector<UI_SIGN_PROTO> s_signProtos;

// The seven-day sign-in calendar (PAGE_TAG 5): once per calendar day of the game server's clock the
// player collects the next day's reward; a missed day restarts the cycle.
class PageSign : public Dialog {
public:
    static constexpr unsigned kDays = 7;

    // Replaces s_signProtos; false (the table left empty, a note on stderr) when the file is damaged.
    static bool loadSignCfg();
    static bool loadSignCfgFrom(const uint8_t* data, size_t size, std::string& why);

    bool init() override;
    void onEnter() override;

    void updateUI();
    void onClickSure(blib::Ref* button);
    void setShakeSign(unsigned char day);
    blib::Node* addDayNode(blib::Node* parent, const blib::Vec2& position, const std::string& title);
    void shareForWechatTimeLineMenuItemClick(blib::Ref* button);
    void onClickExit(blib::Ref* button);
    void close();
    using Dialog::close;

    // Credits day k's rewards to the player (saved; the caller holds the transaction that also stores the day).
    void payDay(unsigned k);
    // Shows day k's rewards rising from the day's node; they were paid already.
    void showDayReward(unsigned k);

    // How the collect button asks for the server time (url, callback): Net::requestServerTime unless a
    // test sets another; an empty function restores it.
    using TimeRequest = std::function<void(const char* url, Net::TimeCallback callback)>;
    static void setTimeRequest(TimeRequest request);

    blib::Node* getDayNode(unsigned k) const { return k < kDays ? m_days[k] : nullptr; }
    blib::Button* getSureButton() const { return m_sure; }
    blib::Button* getShareButton() const { return m_share; }
    blib::Button* getCloseButton() const { return m_closeButton; }
    blib::Sprite* getStamp() const { return m_stamp; }

private:
    void onServerTime(Net::NetErr err, unsigned time);
    void addDay(unsigned k, const blib::Vec2& position);
    void addDaySeven();
    void highlightToday();
    void addShareButton();
    void setSureLabel(const char* frame);

    blib::Node* m_days[kDays] = {};
    blib::Node* m_holders[kDays] = {};
    blib::Button* m_sure = nullptr;
    blib::Button* m_closeButton = nullptr;
    blib::Button* m_share = nullptr;
    blib::Sprite* m_stamp = nullptr;
};
