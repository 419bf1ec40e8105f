#pragma once
#include <memory>
#include <string>

#include "server/ConnectionPool.h"
#include "server/CouponStore.h"

namespace blib::server {

// The coupons in PostgreSQL, shared by any number of server processes. Codes, kinds and device ids are
// kept as bytea, so that they match byte for byte as in SQLite, whatever their encoding. A redemption is
// one call of the function blib_claim (made with the tables), at READ COMMITTED: it notes the device's
// kind with INSERT ... ON CONFLICT DO NOTHING, which lets only one of a device's racing claims through,
// then spends a use with one conditional UPDATE (taking the note back when none is left). The coupon's
// row lock makes concurrent claims take turns, each re-checking "uses_left > 0" on the row as the one
// before left it.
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
