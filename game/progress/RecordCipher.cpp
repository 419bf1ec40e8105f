/*
 * Derives storage names and keys from record names, and wraps payloads in two layers of XXTEA with
 * a digest between them. encode enciphers under the okname key, appends the digest and enciphers
 * again under the vkname key; decode undoes this in reverse. Both depend on the store settings, so
 * changing an affix or seed makes existing records unreadable.
 */
#include "game/progress/RecordCipher.h"

#include <xxhash.h>

#include "engine/platform/Base64.h"
#include "engine/platform/Xxtea.h"
#include "host/Settings.h"

namespace {
const blib::host::Settings::Store& storeSettings() {
    return blib::host::Settings::current().store;
}

blib::Xxtea::Key keyFrom(const std::string& text) {
    blib::Xxtea::Key key{};
    genKey(key.data(), text.data(), text.size());
    return key;
}

void putLe32(blib::Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

const std::function<std::string(const char*)> padding = [](const char* name) {
    std::string n(name ? name : "");
    if (n.empty()) return n;
    size_t r = n.size() % 3;
    const char first = n.front(), last = n.back();
    // Adds one to three characters, three when the length is already a multiple of 3: "LifeCur"
    // becomes "LifeCurLr" and "abcdef" becomes "abcdeffaf". The Base64 of the result therefore
    // needs no "=".
    for (size_t i = 0; i < 3 - r; ++i) n += (r + i) % 2 == 1 ? first : last;
    return n;
};

const std::function<std::string(const char*)> okname = [](const char* name) {
    return blib::Base64::encode(padding(name));
};

const std::function<std::string(const char*)> vkname = [](const char* name) {
    const auto& s = storeSettings();
    return blib::Base64::encode(s.prefix + (name ? name : "") + s.suffix);
};

const std::function<void(uint32_t*, const char*, size_t)> genKey = [](uint32_t* out, const char* text,
                                                                      size_t length) {
    const auto& seeds = storeSettings().seeds;
    for (size_t i = 0; i < 4; ++i) out[i] = XXH32(text, length, seeds[i]);
};

blib::Bytes RecordCipher::encode(const char* name, const uint8_t* payload, size_t length) {
    blib::Bytes inner = blib::Xxtea::encrypt(payload, length, keyFrom(okname(name)));
    // The digest is computed before putLe32 appends to the buffer, so it covers the cipher text
    // alone.
    putLe32(inner, XXH32(inner.data(), inner.size(), storeSettings().digestSeed));
    return blib::Xxtea::encrypt(inner.data(), inner.size(), keyFrom(vkname(name)));
}

blib::Bytes RecordCipher::decode(const char* name, const uint8_t* stored, size_t length) {
    blib::Bytes inner, payload;
    if (!stored || length <= 4) return payload;
    // The size test keeps the subtraction below from wrapping.
    if (!blib::Xxtea::decrypt(stored, length, keyFrom(vkname(name)), inner) || inner.size() < 4)
        return payload;
    size_t rest = inner.size() - 4;
    if (XXH32(inner.data(), rest, storeSettings().digestSeed) != getLe32(inner.data() + rest)) return payload;
    // Cleared on failure, because callers take an empty payload to mean an absent record.
    if (!blib::Xxtea::decrypt(inner.data(), rest, keyFrom(okname(name)), payload)) payload.clear();
    return payload;
}
