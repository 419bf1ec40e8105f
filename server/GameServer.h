#pragma once
#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/CouponStore.h"

namespace blib::server {

// The HTTP side of the game server: "/now", "/verify_coupon" and the share landing pages.
class GameServer final {
public:
    using Now = std::function<int64_t()>;  // seconds since the epoch

    // Longest query value a landing page shows; the rest is cut.
    static constexpr std::size_t kMaxShownValueBytes = 32;

    GameServer(CouponStore& store, Now now);

    // Binds to `host`:`port`, or to a free port when `port` is 0. Returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when it could not.
    bool listen();
    // Any thread; waits for the requests in flight. Does nothing before listen() has started.
    void stop();
    bool isRunning() const;

    static std::string htmlEscape(std::string_view text);
    static std::string couponReplyJson(const CouponStore::Redemption& r);

private:
    void route();
    void verifyCoupon(const httplib::Request& req, httplib::Response& res);
    void stagePassedPage(const httplib::Request& req, httplib::Response& res);

    CouponStore& store_;
    Now now_;
    httplib::Server http_;
};

}  // namespace blib::server
