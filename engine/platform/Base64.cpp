/*
 * Converts between bytes and Base64 text by packing three bytes into a 24-bit number and reading
 * it as four 6-bit digits, or the reverse. Both directions go group by group, and only the final
 * group may carry padding.
 */
#include "engine/platform/Base64.h"

namespace blib {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64::encode(const uint8_t* data, size_t length) {
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (size_t rest = length - i; rest > 0) {
        // One leftover byte 0x4D gives v = 0x4D0000, digits 19 and 16, hence "TQ=="; two leftover
        // bytes give three digits and one '='.
        uint32_t v = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64::decode(std::string_view text, Bytes& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int d = valueOf(c);
            // Padding counts only as the third or fourth character of the last group, and only '='
            // may follow it: "TQ==" passes, "TQ=A" and "T===" fail.
            if (c == '=' && last && j >= 2) {
                ++pad;
                d = 0;
            } else if (d < 0 || pad > 0) {
                out.clear();
                return false;
            }
            v = v << 6 | uint32_t(d);
        }
        // Each '=' takes one byte off the group, so "TQ==" yields the single byte 0x4D.
        out.push_back(uint8_t(v >> 16));
        if (pad < 2) out.push_back(uint8_t(v >> 8));
        if (pad < 1) out.push_back(uint8_t(v));
    }
    return true;
}

}  // namespace blib
