#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace blib::server {

// The coupons and their redemptions. Two stores implement it: one SQLite file (the embedded default,
// one server process) and PostgreSQL (many server processes sharing one database). Every method may be
// called from many threads at once.
class CouponStore {
public:
    // Limits on what the outside may hand us.
    static constexpr std::size_t kMaxCodeBytes = 64;
    static constexpr std::size_t kMaxKindBytes = 32;
    static constexpr std::size_t kMaxDeviceIdBytes = 128;
    static constexpr std::size_t kMaxRewards = 16;
    static constexpr int64_t kMaxRewardNum = 1000000;
    static constexpr int64_t kMaxUses = 1000000000;
    // The version of the tables this build reads and writes; kept in the table schema_version.
    static constexpr int kSchemaVersion = 1;

    struct Reward {
        int type = 0;  // 1..6 items, 7 lives, 8 coins
        int num = 0;
        bool operator==(const Reward& o) const { return type == o.type && num == o.num; }
    };

    struct Redeemed {
        std::string deviceId;
        int64_t at = 0;  // seconds since the epoch
    };

    struct Coupon {
        std::string code;
        std::string kind;
        int64_t uses = 1;
        int64_t usesLeft = 1;
        int64_t expires = 0;  // seconds since the epoch; 0 = never
        std::vector<Reward> rewards;
        std::vector<Redeemed> redeemed;  // filled by exportAll, read by importAll
    };

    enum State { ACCEPTED = 0, USED_UP = 1, SAME_KIND = 2, NO_SUCH_CODE = 3, EXPIRED = 4 };

    struct Redemption {
        State state = NO_SUCH_CODE;
        std::vector<Reward> rewards;  // when ACCEPTED
    };

    struct Options {
        // Connections kept open to the database; a request waits for a free one at most `waitMs`
        // before the store gives up (the server then answers 503 rather than outwait the game).
        int poolSize = 4;
        int waitMs = 1500;
    };

    // A store for `location`: a postgresql:// (or postgres://) URL, or else the path of a SQLite file
    // (made if missing). Creates or migrates the tables. nullptr with `error` (naming the location, its
    // password hidden) when it cannot be used.
    static std::unique_ptr<CouponStore> open(const std::string& location, const Options& options,
                                             std::string* error);
    static bool isPostgresUrl(const std::string& location);
    // `location` fit for a message: a URL's password is replaced by "***".
    static std::string shown(const std::string& location);

    virtual ~CouponStore() = default;

    // Why `coupon` cannot be stored, or nullopt when it is valid.
    static std::optional<std::string> validate(const Coupon& coupon);

    virtual bool add(const Coupon& coupon, std::string* error) = 0;
    // Every coupon, ordered by code; with `withRedemptions` also who redeemed each and when.
    virtual bool list(std::vector<Coupon>& out, bool withRedemptions, std::string* error) = 0;
    // Stores `coupons` as they are (uses left and redemptions included) in one transaction: all or
    // nothing; a code that exists already refuses the whole import.
    virtual bool importAll(const std::vector<Coupon>& coupons, std::string* error) = 0;

    // The verdict for `deviceId` redeeming `code` at time `now`. Checked in this order: unknown code;
    // this device redeemed this very code before (accepted again with the same rewards, so that a
    // client that lost the first reply can ask again); expired; used up; this device already redeemed
    // another coupon of the same kind. nullopt when the database failed or stayed busy (the caller
    // answers with a server error).
    virtual std::optional<Redemption> redeem(const std::string& deviceId, const std::string& code,
                                             int64_t now) = 0;

    // Whether the database answers a trivial query now.
    virtual bool ready() = 0;
};

}  // namespace blib::server
