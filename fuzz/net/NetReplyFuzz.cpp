// Feeds arbitrary bytes to both readers of the game server's replies. The "/now" reader is also checked
// against the C library's strtoll, which defines the rule it implements.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/progress/NetReply.h"

namespace {

bool referenceTime(const std::string& body, unsigned& time) {
    if (body.empty() || body.find('\0') != std::string::npos) return false;
    // strtoll also takes "0x" only with base 0 and never a second sign; base 10 matches the rule.
    const char* begin = body.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (errno == ERANGE || end == begin || *end != '\0') return false;
    // strtoll skips white space by isspace() in the C locale: the same six characters.
    time = static_cast<unsigned>(static_cast<uint64_t>(v));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    unsigned got = 0, want = 0;
    const bool ok = NetReply::parseServerTime(text, got);
    if (ok != referenceTime(text, want) || (ok && got != want)) __builtin_trap();

    NetReply::CouponReply reply;
    if (NetReply::parseCouponReply(text, reply)) {
        if (!reply.hasRewards && !reply.rewards.empty()) __builtin_trap();
    }
    return 0;
}
