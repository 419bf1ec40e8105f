/*
 * Sends the server time and coupon requests and turns each outcome into one of three result codes.
 * Both paths first test the network type, then count the request and hand it to the HTTP client
 * with a lambda that owns the caller's callback. With no network the callback runs before the
 * request function returns, so callers must have their own state ready beforehand. The timeouts
 * and the sent counter are shared by both requests.
 */
#include "game/progress/Net.h"

#include <cstdlib>

#include "engine/platform/PercentEncoding.h"
#include "game/progress/Hosts.h"
#include "host/Settings.h"

std::atomic<int32_t> Net::_netType{0};
Net* Net::s_instance = nullptr;

namespace {

// The coupon address went into a 511-byte buffer on the phone.
constexpr std::size_t kMaxCouponUrl = 510;

blib::HttpClient::Timeouts s_timeouts = Net::kDefaultTimeouts;
unsigned s_sent = 0;

}  // namespace

void Net::create_instance() {
    if (!s_instance) s_instance = new Net();
}

Net* Net::getInstance() { return s_instance; }

void Net::destory_instance() {
    delete s_instance;
    s_instance = nullptr;
}

unsigned Net::sentCount() { return s_sent; }

void Net::setTimeouts(blib::HttpClient::Timeouts timeouts) { s_timeouts = timeouts; }

blib::HttpClient::Timeouts Net::timeouts() { return s_timeouts; }

std::string Net::serverUrl() {
    // The documented override, so that a game can be pointed at another server without editing settings.
    if (const char* env = std::getenv("BLIB_SERVER_URL"); env && *env) return env;
    return blib::host::Settings::current().serverUrl;
}

void Net::_requestServerTime(const char* url, TimeCallback callback) {
    // Relaxed order is enough, because no other data is published along with this value.
    if (_netType.load(std::memory_order_relaxed) == 0) {
        if (callback) callback(NO_NETWORK, 0);
        return;
    }
    ++s_sent;
    blib::HttpClient::getInstance()->get(
        url ? url : "",
        [callback = std::move(callback)](const blib::HttpClient::Response& r) {
            unsigned time = 0;
            // The body is parsed only after a 200, so an error page made of digits is not taken
            // for a time.
            const bool ok = r.succeeded && r.status == 200 && parseServerTime(r.body, time);
            if (callback) callback(ok ? SUCCESS : FAILURE, ok ? time : 0);
        },
        s_timeouts);
}

void Net::requestServerNow(TimeCallback callback) {
    _requestServerTime((serverUrl() + "/now").c_str(), std::move(callback));
}

std::string Net::couponUrl(const std::string& baseUrl, const std::string& deviceId, const std::string& code) {
    std::string url = baseUrl + "/verify_coupon?devId=" + blib::percentEncode(deviceId) +
                      "&vcode=" + blib::percentEncode(code);
    // Measured after percent-encoding, which can turn one byte into three characters, so a short
    // code may still exceed the limit.
    if (url.size() > kMaxCouponUrl) return {};
    return url;
}

void Net::requestVerifyCoupon(const std::string& code, TextCallback callback) {
    const Hosts* hosts = Hosts::getInstance();
    // Without a Hosts the request still goes out, with an empty device id.
    requestVerifyCouponFrom(serverUrl(), hosts ? hosts->getUDID() : std::string(), code, std::move(callback));
}

void Net::requestVerifyCouponFrom(const std::string& baseUrl, const std::string& deviceId,
                                  const std::string& code, TextCallback callback) {
    if (_netType.load(std::memory_order_relaxed) == 0) {
        if (callback) callback(NO_NETWORK, "");
        return;
    }
    const std::string url = couponUrl(baseUrl, deviceId, code);
    // An address over the limit is reported as FAILURE at once and does not raise the sent count.
    if (url.empty()) {
        if (callback) callback(FAILURE, "");
        return;
    }
    ++s_sent;
    blib::HttpClient::getInstance()->get(
        url,
        [callback = std::move(callback)](const blib::HttpClient::Response& r) {
            const bool ok = r.succeeded && r.status == 200;
            if (callback) callback(ok ? SUCCESS : FAILURE, ok ? r.body : std::string());
        },
        s_timeouts);
}
