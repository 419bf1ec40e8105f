#pragma once
#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "server/CouponStore.h"
#include "server/HttpServer.h"

namespace blib::server {

// The HTTP side of the game server: "/now", "/verify_coupon", the share landing pages and the probes
// "/healthz" (the process answers) and "/readyz" (and its database does).
class GameServer final {
public:
    using Now = std::function<int64_t()>;  // seconds since the epoch

    // Longest query value a landing page shows; the rest is cut.
    static constexpr std::size_t kMaxShownValueBytes = 32;

    // `accessLog`: where one JSON line per request goes (nullptr: nowhere).
    GameServer(CouponStore& store, Now now, const HttpServer::Limits& limits = {}, std::FILE* accessLog = stderr);

    // Binds to `host`:`port`, or to a free port when `port` is 0. Returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when it could not.
    bool listen();
    // Any thread, at any time: the requests already read are answered, then listen() returns.
    void stop();
    bool isRunning() const;

    static std::string htmlEscape(std::string_view text);
    static std::string couponReplyJson(const CouponStore::Redemption& r);

private:
    void route();
    void verifyCoupon(const httplib::Request& req, httplib::Response& res);
    void stagePassedPage(const httplib::Request& req, httplib::Response& res);
    void logRequest(const httplib::Request& req, const httplib::Response& res);

    CouponStore& store_;
    Now now_;
    std::FILE* accessLog_;
    HttpServer http_;
};

}  // namespace blib::server
