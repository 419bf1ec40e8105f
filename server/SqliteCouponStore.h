#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "server/ConnectionPool.h"
#include "server/CouponStore.h"

namespace blib::server {

// The coupons in one SQLite file (WAL), the embedded default. A redemption that may succeed is one
// BEGIN IMMEDIATE transaction, which makes concurrent claims take turns (processes sharing the file
// too); a turn is waited for at most Options::waitMs, then the request fails (503) rather than outwait
// the game's 5 s.
class SqliteCouponStore final : public CouponStore {
public:
    static std::unique_ptr<CouponStore> open(const std::string& path, const Options& options, std::string* error);
    ~SqliteCouponStore() override;

    bool add(const Coupon& coupon, std::string* error) override;
    bool list(std::vector<Coupon>& out, bool withRedemptions, std::string* error) override;
    bool importAll(const std::vector<Coupon>& coupons, std::string* error) override;
    std::optional<Redemption> redeem(const std::string& deviceId, const std::string& code, int64_t now) override;
    bool ready() override;

    struct Conn;  // one open database with its prepared statements

private:
    SqliteCouponStore(std::string path, const Options& options);
    bool migrate(std::string* error);

    std::string path_;
    Options options_;
    ConnectionPool<Conn> pool_;
    std::timed_mutex writer_;  // held by this process's one writing transaction
};

}  // namespace blib::server
