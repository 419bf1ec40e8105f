#include "server/CouponJson.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

#include "server/JsonText.h"

namespace blib::server {
namespace {

void text(std::string& out, const char* name, const std::string& value) {
    out += '"';
    out += name;
    out += "\":" + JsonText::quoted(value);
    if (!JsonText::isUtf8(value)) {
        out += ",\"";
        out += name;
        out += "_hex\":\"" + JsonText::hex(value) + '"';
    }
}

void number(std::string& out, const char* name, int64_t value) {
    out += '"';
    out += name;
    out += "\":" + std::to_string(value);
}

// The bytes of field `name`, from its "_hex" twin when there is one.
std::optional<std::string> readText(const cJSON* o, const std::string& name) {
    if (const cJSON* h = cJSON_GetObjectItemCaseSensitive(o, (name + "_hex").c_str())) {
        if (!cJSON_IsString(h)) return std::nullopt;
        return JsonText::unhex(h->valuestring);
    }
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name.c_str());
    if (!cJSON_IsString(v)) return std::nullopt;
    return std::string(v->valuestring);
}

std::optional<int64_t> readNumber(const cJSON* o, const char* name) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    if (!cJSON_IsNumber(v)) return std::nullopt;
    const double d = v->valuedouble;
    if (d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

}  // namespace

std::string CouponJson::line(const CouponStore::Coupon& c, bool withRedemptions) {
    std::string out = "{";
    text(out, "code", c.code);
    out += ',';
    text(out, "kind", c.kind);
    out += ',';
    number(out, "uses", c.uses);
    out += ',';
    number(out, "uses_left", c.usesLeft);
    out += ',';
    number(out, "expires", c.expires);
    out += ",\"rewards\":[";
    for (std::size_t i = 0; i < c.rewards.size(); ++i) {
        if (i) out += ',';
        out += "{\"reward_type\":" + std::to_string(c.rewards[i].type) +
               ",\"reward_num\":" + std::to_string(c.rewards[i].num) + "}";
    }
    out += ']';
    if (withRedemptions) {
        out += ",\"redeemed\":[";
        for (std::size_t i = 0; i < c.redeemed.size(); ++i) {
            if (i) out += ',';
            out += '{';
            text(out, "dev_id", c.redeemed[i].deviceId);
            out += ',';
            number(out, "at", c.redeemed[i].at);
            out += '}';
        }
        out += ']';
    }
    return out + "}";
}

std::optional<CouponStore::Coupon> CouponJson::parse(std::string_view line, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<CouponStore::Coupon> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> o(cJSON_ParseWithLength(line.data(), line.size()), cJSON_Delete);
    if (!cJSON_IsObject(o.get())) return fail("not a JSON object");
    CouponStore::Coupon c;
    auto code = readText(o.get(), "code");
    auto kind = readText(o.get(), "kind");
    auto uses = readNumber(o.get(), "uses");
    auto usesLeft = readNumber(o.get(), "uses_left");
    auto expires = readNumber(o.get(), "expires");
    if (!code || !kind || !uses || !usesLeft || !expires)
        return fail("code, kind, uses, uses_left and expires are required");
    c.code = *code;
    c.kind = *kind;
    c.uses = *uses;
    c.usesLeft = *usesLeft;
    c.expires = *expires;
    const cJSON* rewards = cJSON_GetObjectItemCaseSensitive(o.get(), "rewards");
    if (!cJSON_IsArray(rewards)) return fail("rewards must be an array");
    const cJSON* r;
    cJSON_ArrayForEach(r, rewards) {
        auto type = readNumber(r, "reward_type");
        auto num = readNumber(r, "reward_num");
        if (!type || !num || *type < 0 || *type > 1000 || *num < 0 || *num > CouponStore::kMaxRewardNum)
            return fail("a reward needs reward_type and reward_num");
        c.rewards.push_back({static_cast<int>(*type), static_cast<int>(*num)});
    }
    if (const cJSON* redeemed = cJSON_GetObjectItemCaseSensitive(o.get(), "redeemed")) {
        if (!cJSON_IsArray(redeemed)) return fail("redeemed must be an array");
        const cJSON* d;
        cJSON_ArrayForEach(d, redeemed) {
            auto dev = readText(d, "dev_id");
            auto at = readNumber(d, "at");
            if (!dev || !at) return fail("a redemption needs dev_id and at");
            c.redeemed.push_back({*dev, *at});
        }
    }
    return c;
}

}  // namespace blib::server
