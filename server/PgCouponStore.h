#pragma once
#include <memory>
#include <string>

#include "server/ConnectionPool.h"
#include "server/CouponStore.h"

namespace blib::server {

// The coupons in PostgreSQL, shared by any number of server processes. Codes, kinds and device ids are
// kept as bytea, so that they match byte for byte as in SQLite, whatever their encoding. A redemption
// claims its use with one conditional UPDATE and its kind for the device with one INSERT ... ON CONFLICT
// DO NOTHING, in one transaction at READ COMMITTED: a row lock makes concurrent claims on one coupon
// take turns, each re-checking "uses_left > 0" on the row as the one before left it, and the primary key
// of (device, kind) lets only one of a device's racing claims insert.
class PgCouponStore final : public CouponStore {
public:
    static std::unique_ptr<CouponStore> open(const std::string& url, const Options& options, std::string* error);
    ~PgCouponStore() override;

    bool add(const Coupon& coupon, std::string* error) override;
    bool list(std::vector<Coupon>& out, bool withRedemptions, std::string* error) override;
    bool importAll(const std::vector<Coupon>& coupons, std::string* error) override;
    std::optional<Redemption> redeem(const std::string& deviceId, const std::string& code, int64_t now) override;
    bool ready() override;

    struct Conn;  // one libpq connection

private:
    PgCouponStore(std::string url, const Options& options);
    bool migrate(std::string* error);

    std::string url_;
    Options options_;
    ConnectionPool<Conn> pool_;
};

}  // namespace blib::server
