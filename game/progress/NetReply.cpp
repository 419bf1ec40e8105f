/*
 * Parses the server's time and coupon replies strictly, writing to the caller's output only when
 * the whole reply is accepted. The time is read digit by digit from raw text; the coupon reply
 * goes through cJSON, and readInteger filters its number fields.
 */
#include "game/progress/NetReply.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool readInteger(const cJSON* item, int& out) {
    if (!cJSON_IsNumber(item)) return false;
    const double v = item->valuedouble;
    // Rejects 3.5, and NaN because it differs from itself; infinities fail the range test. The
    // cast below is undefined for values outside int.
    if (std::floor(v) != v || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool NetReply::parseServerTime(std::string_view body, unsigned& time) {
    std::size_t i = 0;
    while (i < body.size() && isSpace(body[i])) ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    // Refuses an empty body, white space alone and a lone sign.
    if (i == body.size()) return false;
    // Magnitude up to 2^63 so that the most negative 64-bit value still reads.
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tested before multiplying, so the product cannot overflow: after 922337203685477580 a
        // digit 8 is still accepted and reaches 2^63, a 9 is not.
        if (magnitude > (kLimit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative && magnitude == kLimit) return false;
    // Unsigned negation wraps, so "-1" becomes 2^64 - 1 and is truncated to 4294967295 below.
    const uint64_t value = negative ? uint64_t{0} - magnitude : magnitude;
    time = static_cast<unsigned>(static_cast<uint32_t>(value));
    return true;
}

bool NetReply::parseCouponReply(std::string_view text, CouponReply& reply) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_ParseWithLength(text.data(), text.size()),
                                                         cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get())) return false;
    CouponReply r;
    if (!readInteger(cJSON_GetObjectItemCaseSensitive(root.get(), "state"), r.state)) return false;
    const cJSON* rewards = cJSON_GetObjectItemCaseSensitive(root.get(), "rewards");
    if (cJSON_IsArray(rewards)) {
        // Set for an empty array too, which tells it apart from a reply without rewards.
        r.hasRewards = true;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, rewards) {
            CouponReward w;
            // An entry lacking either integer is skipped; it does not fail the reply.
            if (readInteger(cJSON_GetObjectItemCaseSensitive(item, "reward_type"), w.type) &&
                readInteger(cJSON_GetObjectItemCaseSensitive(item, "reward_num"), w.num))
                r.rewards.push_back(w);
        }
    }
    reply = std::move(r);
    return true;
}

