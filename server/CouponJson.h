#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "server/CouponStore.h"

namespace blib::server {

// A coupon as one line of JSON: what `coupon list` prints and what `coupon export` writes and `coupon
// import` reads. A text that is not valid UTF-8 is shown with U+FFFD in its field and kept exactly in a
// second field named with "_hex" (its bytes in hexadecimal), which an import prefers.
class CouponJson final {
public:
    static std::string line(const CouponStore::Coupon& coupon, bool withRedemptions);
    // The coupon in `line`, or nullopt with `error`.
    static std::optional<CouponStore::Coupon> parse(std::string_view line, std::string* error);
};

}  // namespace blib::server
