/*
 * Makes arbitrary bytes fit for JSON text, and turns bytes into hex and back. What counts as UTF-8
 * is decided in sequenceAt() alone: isUtf8() stops at its first refusal, toUtf8() puts a
 * replacement character there and goes on, and quoted() escapes what toUtf8() returned. The hex
 * pair works byte by byte and asks for no valid text. No state is kept between calls.
 */
#include "server/JsonText.h"

#include <cstdio>

namespace blib::server {
namespace {

// The length of the well-formed UTF-8 sequence at `s[i]` (RFC 3629: no overlongs, no surrogates, at most
// U+10FFFF), or 0 when there is none.
std::size_t sequenceAt(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    // Bounds of the second byte, narrowed below for four lead bytes: after E0, 80..9F would be
    // overlong; after ED, A0..BF a surrogate; after F0, 80..8F overlong; after F4, 90..BF past
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

bool JsonText::isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string JsonText::toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // One byte is skipped, not a whole sequence: E2 82 41 gives two replacement characters
            // and then "A", so the valid byte after a broken sequence survives.
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string JsonText::quoted(std::string_view bytes) {
    const std::string text = toUtf8(bytes);
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string JsonText::hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        out += digits[static_cast<unsigned char>(ch) >> 4];
        out += digits[static_cast<unsigned char>(ch) & 15];
    }
    return out;
}

std::optional<std::string> JsonText::unhex(std::string_view hex) {
    // Odd length or a single non-hex character fails the whole input; nothing partial is returned.
    // "4a" gives 4 * 16 + 10 = 74, the letter J.
    if (hex.size() % 2) return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int a = nibble(hex[i]), b = nibble(hex[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

}  // namespace blib::server
