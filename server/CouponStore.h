#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace blib::server {

// The coupons and their redemptions, in one SQLite file. Every method opens its own connection, so the
// HTTP server's threads can call it at once; a redemption is one BEGIN IMMEDIATE transaction, which makes
// concurrent redemptions of one code take turns.
class CouponStore final {
public:
    // Limits on what the outside may hand us.
    static constexpr std::size_t kMaxCodeBytes = 64;
    static constexpr std::size_t kMaxKindBytes = 32;
    static constexpr std::size_t kMaxDeviceIdBytes = 128;
    static constexpr std::size_t kMaxRewards = 16;
    static constexpr int64_t kMaxRewardNum = 1000000;
    static constexpr int64_t kMaxUses = 1000000000;

    struct Reward {
        int type = 0;  // 1..6 items, 7 lives, 8 coins
        int num = 0;
    };

    struct Coupon {
        std::string code;
        std::string kind;
        int64_t uses = 1;
        int64_t usesLeft = 1;
        int64_t expires = 0;  // seconds since the epoch; 0 = never
        std::vector<Reward> rewards;
    };

    enum State { ACCEPTED = 0, USED_UP = 1, SAME_KIND = 2, NO_SUCH_CODE = 3, EXPIRED = 4 };

    struct Redemption {
        State state = NO_SUCH_CODE;
        std::vector<Reward> rewards;  // when ACCEPTED
    };

    explicit CouponStore(std::string path);

    // Creates the tables if needed; false (with `error`) when the file cannot be used.
    bool open(std::string* error);

    // Why `coupon` cannot be stored, or nullopt when it is valid.
    static std::optional<std::string> validate(const Coupon& coupon);

    bool add(const Coupon& coupon, std::string* error);
    bool list(std::vector<Coupon>& out, std::string* error);

    // The verdict for `deviceId` redeeming `code` at time `now`. Refusals are checked in this order:
    // unknown code, expired, used up, this device already redeemed a coupon of the same kind. nullopt
    // when the database failed (the caller answers with a server error).
    std::optional<Redemption> redeem(const std::string& deviceId, const std::string& code, int64_t now);

private:
    std::string path_;
};

}  // namespace blib::server
