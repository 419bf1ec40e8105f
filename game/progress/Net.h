#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/HttpClient.h"
#include "game/progress/NetReply.h"

// The game server's two requests (server time, coupon check). Net keeps no state of its own: every
// request owns its callback until the reply, which the engine's HTTP client hands to the main thread.
class Net final {
public:
    enum NetErr {
        SUCCESS = 0,
        NO_NETWORK = 1,  // nothing was sent
        FAILURE = 2,     // the request failed or the reply was not usable
    };

    using TimeCallback = std::function<void(NetErr, unsigned)>;
    using TextCallback = std::function<void(NetErr, const std::string&)>;

    using CouponReward = NetReply::CouponReward;
    using CouponReply = NetReply::CouponReply;

    // The network type last reported by the host (0 = no network). Written by the host's thread, read on
    // the main thread; atomic so that the unlocked read is well defined.
    static std::atomic<int32_t> _netType;

    static void create_instance();
    static Net* getInstance();
    static void destory_instance();

    // GET `url`; callback(0, time) when the reply is 200 with a body that is a bare decimal number,
    // callback(2, 0) otherwise, callback(1, 0) at once without sending when there is no network.
    static void _requestServerTime(const char* url, TimeCallback callback);
    // The name the sign-in page uses for the same request.
    static void requestServerTime(const char* url, TimeCallback callback) {
        _requestServerTime(url, std::move(callback));
    }
    // _requestServerTime of the game server's "/now".
    static void requestServerNow(TimeCallback callback);

    // GET the game server's "/verify_coupon" with this device's id and `code`; callback(0, body) on a 200
    // reply, (2, "") on any other outcome, (1, "") at once when there is no network.
    static void requestVerifyCoupon(const std::string& code, TextCallback callback);
    // The same for a given device id and server base URL (what requestVerifyCoupon sends).
    static void requestVerifyCouponFrom(const std::string& baseUrl, const std::string& deviceId,
                                        const std::string& code, TextCallback callback);

    // The coupon address, or "" when it would be longer than the 510 characters the server is sent
    // (cutting it would send a different code).
    static std::string couponUrl(const std::string& baseUrl, const std::string& deviceId,
                                 const std::string& code);

    static bool parseServerTime(std::string_view body, unsigned& time) {
        return NetReply::parseServerTime(body, time);
    }
    static bool parseCouponReply(std::string_view text, CouponReply& reply) {
        return NetReply::parseCouponReply(text, reply);
    }

    // The game server's base URL: `BLIB_SERVER_URL` when set, else the `server_url` setting.
    static std::string serverUrl();

    // Both requests use 5 s to connect and 5 s to read; tests shorten them.
    // The game's patience with its server: 5 s to connect and 5 s for the reply. The server answers 503
    // ("busy, try again") well within it rather than hold a request past it, and answers a device's repeat
    // of a code it has redeemed with the same rewards, so that a reply the game gave up on costs nothing:
    // the page shows its network tip and the player tries again.
    static constexpr blib::HttpClient::Timeouts kDefaultTimeouts{5000, 5000};

    // Requests handed to the HTTP client since launch (the dump's "net.sent").
    static unsigned sentCount();

    static void setTimeouts(blib::HttpClient::Timeouts timeouts);
    static blib::HttpClient::Timeouts timeouts();

private:
    Net() = default;
    static Net* s_instance;
};
