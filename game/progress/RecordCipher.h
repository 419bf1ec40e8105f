#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/platform/FileUtils.h"

// Name and key derivation of the save records. Each reads the store's affixes and seeds from the current
// settings when called, so they hold whatever settings.json said by the time the first record is touched.
//   padding: the record name lengthened to a multiple of 3 with its first and last characters;
//   okname:  Base64 of padding(name), the name the record is stored under;
//   vkname:  Base64 of prefix + name + suffix, key material only, never stored;
//   genKey:  four XXH32 digests of a text under the four key seeds, the words of a 128-bit key.
extern const std::function<std::string(const char*)> padding;
extern const std::function<std::string(const char*)> okname;
extern const std::function<std::string(const char*)> vkname;
extern const std::function<void(uint32_t*, const char*, size_t)> genKey;

// One save record on disk: the payload enciphered with a key from the storage name, followed by an XXH32
// digest of that cipher text, all enciphered again with a key from vkname. Copying a record under another
// name, changing any byte, or cutting it makes it read as absent.
class RecordCipher final {
public:
    static blib::Bytes encode(const char* name, const uint8_t* payload, size_t length);
    // The payload, or an empty result when the record does not decipher or its digest does not match
    // (a valid record never holds an empty payload).
    static blib::Bytes decode(const char* name, const uint8_t* stored, size_t length);
};
