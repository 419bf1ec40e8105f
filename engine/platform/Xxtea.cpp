/*
 * Packs bytes into little-endian words, runs the block cipher over them in place and unpacks them
 * again. encrypt() adds a length word at the end, which decrypt() uses to cut off the padding and
 * to reject a result that cannot fit.
 */
#include "engine/platform/Xxtea.h"

#include <vector>

namespace blib {
namespace {
constexpr uint32_t kDelta = 0x9E3779B9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const Xxtea::Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

std::vector<uint32_t> toWords(const uint8_t* data, size_t length, size_t words) {
    std::vector<uint32_t> v(words, 0);
    for (size_t i = 0; i < length; ++i) v[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return v;
}

Bytes toBytes(const std::vector<uint32_t>& v, size_t length) {
    Bytes out(length);
    for (size_t i = 0; i < length; ++i) out[i] = uint8_t(v[i / 4] >> (8 * (i % 4)));
    return out;
}
}  // namespace

void Xxtea::encipherWords(uint32_t* v, size_t n, const Key& key) {
    if (n < 2) return;
    // Short blocks get more rounds: 32 for n = 2, 11 for n = 10, and 6 from n = 53 up.
    uint32_t rounds = uint32_t(6 + 52 / n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, key);
        }
        // The loop leaves p at n - 1, which mx() needs to choose the key word for this last step.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, key);
    }
}

void Xxtea::decipherWords(uint32_t* v, size_t n, const Key& key) {
    if (n < 2) return;
    uint32_t rounds = uint32_t(6 + 52 / n);
    // Starts from the sum that enciphering ended on (modulo 2^32) and goes backwards, so each word
    // is undone with the same neighbours it was mixed with.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, key);
        sum -= kDelta;
    }
}

Bytes Xxtea::encrypt(const uint8_t* data, size_t length, const Key& key) {
    // Five bytes take two words plus the length word, so 12 bytes come out.
    size_t words = (length + 3) / 4 + 1;
    std::vector<uint32_t> v = toWords(data, length, words);
    v[words - 1] = uint32_t(length);
    encipherWords(v.data(), words, key);
    return toBytes(v, words * 4);
}

bool Xxtea::decrypt(const uint8_t* data, size_t length, const Key& key, Bytes& out) {
    out.clear();
    size_t n = (length + 3) / 4;
    if (n == 0) return false;
    std::vector<uint32_t> v = toWords(data, length, n);
    decipherWords(v.data(), n, key);
    int64_t m = v[n - 1];
    // Signed, so that most - 3 can go below zero when n is 1. For n = 3, lengths 5 to 8 pass.
    int64_t most = 4 * int64_t(n) - 4;
    if (m < most - 3 || m > most) return false;
    out = toBytes(v, size_t(m));
    return true;
}

}  // namespace blib
