#include "server/CouponStore.h"

#include "server/PgCouponStore.h"
#include "server/SqliteCouponStore.h"

namespace blib::server {

bool CouponStore::isPostgresUrl(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string CouponStore::shown(const std::string& location) {
    if (!isPostgresUrl(location)) return location;
    // postgresql://user:secret@host/db: the part between the first ':' after the scheme and the '@'.
    const std::size_t start = location.find("://") + 3;
    const std::size_t at = location.find('@', start);
    if (at == std::string::npos) return location;
    const std::size_t colon = location.find(':', start);
    if (colon == std::string::npos || colon > at) return location;
    return location.substr(0, colon + 1) + "***" + location.substr(at);
}

std::unique_ptr<CouponStore> CouponStore::open(const std::string& location, const Options& options,
                                               std::string* error) {
    if (isPostgresUrl(location)) return PgCouponStore::open(location, options, error);
    return SqliteCouponStore::open(location, options, error);
}

std::optional<std::string> CouponStore::validate(const Coupon& c) {
    if (c.code.empty() || c.code.size() > kMaxCodeBytes)
        return "the code must have 1 to " + std::to_string(kMaxCodeBytes) + " bytes";
    if (c.code.find('\0') != std::string::npos) return "the code must not contain a zero byte";
    if (c.kind.empty() || c.kind.size() > kMaxKindBytes)
        return "the kind must have 1 to " + std::to_string(kMaxKindBytes) + " bytes";
    if (c.kind.find('\0') != std::string::npos) return "the kind must not contain a zero byte";
    if (c.uses < 1 || c.uses > kMaxUses) return "--uses must be 1 to " + std::to_string(kMaxUses);
    if (c.usesLeft < 0 || c.usesLeft > c.uses) return "uses left must be 0 to the coupon's uses";
    if (c.expires < 0) return "--expires must be a time in seconds since the epoch (0 = never)";
    if (c.rewards.empty() || c.rewards.size() > kMaxRewards)
        return "give 1 to " + std::to_string(kMaxRewards) + " rewards";
    for (const Reward& r : c.rewards) {
        if (r.type < 1 || r.type > 8) return "a reward type is 1..6 (items), 7 (lives) or 8 (coins)";
        if (r.num < 1 || r.num > kMaxRewardNum)
            return "a reward amount must be 1 to " + std::to_string(kMaxRewardNum);
    }
    for (const Redeemed& r : c.redeemed) {
        if (r.deviceId.empty() || r.deviceId.size() > kMaxDeviceIdBytes ||
            r.deviceId.find('\0') != std::string::npos)
            return "a device id must have 1 to " + std::to_string(kMaxDeviceIdBytes) + " bytes, none zero";
    }
    if (static_cast<int64_t>(c.redeemed.size()) > c.uses - c.usesLeft)
        return "more redemptions than uses spent";
    return std::nullopt;
}

}  // namespace blib::server
