#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/platform/FileUtils.h"

namespace blib {

// XXTEA (Corrected Block TEA) over 32-bit little-endian words with a 128-bit key, plus a framing that
// lets odd-length byte strings through: the plaintext is zero-padded to whole words and followed by one
// word holding its length in bytes, so a cipher text of n words always decodes to 4n-7 .. 4n-4 bytes.
class Xxtea final {
public:
    using Key = std::array<uint32_t, 4>;

    // Output is 4 * (ceil(length / 4) + 1) bytes.
    static Bytes encrypt(const uint8_t* data, size_t length, const Key& key);
    // False when the length word does not fit the cipher text (wrong key or damaged bytes); `out` is
    // then empty. A partial last word of `data` is read zero-padded.
    static bool decrypt(const uint8_t* data, size_t length, const Key& key, Bytes& out);

    // The bare block cipher, in place. Fewer than two words are left as they are, as in the reference
    // algorithm.
    static void encipherWords(uint32_t* v, size_t n, const Key& key);
    static void decipherWords(uint32_t* v, size_t n, const Key& key);
};

}  // namespace blib
