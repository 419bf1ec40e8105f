#pragma once
#include <string_view>
#include <vector>

// Readers of the game server's two replies; they take any bytes the network hands over.
class NetReply final {
public:
    struct CouponReward {
        int type = 0;  // 1..6 an item in item order, 7 lives, 8 coins
        int num = 0;
    };
    struct CouponReply {
        int state = -1;  // 0 accepted, 1 used up, 2 same kind already redeemed, 3 and 4 invalid
        bool hasRewards = false;
        std::vector<CouponReward> rewards;  // only the entries with both integer fields
    };

    // The "/now" body rule: optional leading white space and sign, then decimal digits up to the end,
    // within 64 bits; the value is truncated to 32 bits.
    static bool parseServerTime(std::string_view body, unsigned& time);
    // Reads a coupon reply; false unless it is a JSON object with an integer "state".
    static bool parseCouponReply(std::string_view text, CouponReply& reply);
};
