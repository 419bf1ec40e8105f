/*
 * Pins down the byte formats of a save record, from the bottom up. Base64 and XXTEA come first,
 * then the names and keys derived from a record's plain name, then the record itself with its two
 * cipher layers and digest, and last the MessagePack payloads for stage maps and locks. Expected
 * bytes are written out or rebuilt step by step from the lower layers, so a change in any of these
 * formats shows up as a failure. Saves already written depend on them, and a reader must refuse
 * malformed input and leave its output empty.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Base64.h"
#include "engine/platform/Xxtea.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/SavePayload.h"
#include "host/Settings.h"

using blib::Bytes;

namespace {
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// Reads two digits at a time; an odd last digit would be ignored, and std::stoul throws on a pair
// that does not start with a hex digit.
Bytes hex(const char* text) {
    Bytes out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        out.push_back(uint8_t(std::stoul(std::string(text + i, 2), nullptr, 16)));
    return out;
}
}  // namespace

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(blib::Base64::encode(plain), encoded);
        Bytes back;
        ASSERT_TRUE(blib::Base64::decode(encoded, back)) << encoded;
        EXPECT_EQ(back, bytesOf(plain));
    }
    // All 256 byte values, passed with a length because the first one is zero. As 256 = 3 * 85 +
    // 1, the text also ends in padding.
    const Bytes all = [] {
        Bytes b;
        for (int i = 0; i < 256; ++i) b.push_back(uint8_t(i));
        return b;
    }();
    Bytes back;
    ASSERT_TRUE(blib::Base64::decode(blib::Base64::encode(all.data(), all.size()), back));
    EXPECT_EQ(back, all);
}

TEST(Base64, RejectsMalformedText) {
    // In order: a length that is no multiple of 4, a single symbol (6 bits, less than a byte), a
    // symbol after padding, a foreign character, padding at the start, and padding followed by
    // more data.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zm9", "Zg==Zg=="}) {
        // Starts with one byte in it, so the check below shows that a failed decode clears the
        // output.
        Bytes out{1};
        EXPECT_FALSE(blib::Base64::decode(bad, out)) << bad;
        EXPECT_TRUE(out.empty());
    }
}

TEST(Xxtea, DecipheringAPublishedVectorGivesText) {
    // A published sample: these 11 words under the key "0123456789ABCDEF" decipher to a C string.
    uint32_t v[] = {0x9d204ce7, 0xc03677f6, 0x320f0555, 0x499c703c, 0x8b8af399, 0x061b6314,
                    0x7d410085, 0xe65b712c, 0xb7d23609, 0x0270cd59, 0xa23dc8d1};
    blib::Xxtea::Key key;
    std::memcpy(key.data(), "0123456789ABCDEF", 16);
    blib::Xxtea::decipherWords(v, 11, key);
    const char* text = reinterpret_cast<const char*>(v);
    // Bounded by the array, because a wrong decipherment need not contain a terminating zero.
    size_t len = strnlen(text, sizeof v);
    ASSERT_GT(len, 20u);
    ASSERT_LT(len, sizeof v);
    for (size_t i = 0; i < len; ++i) EXPECT_TRUE(text[i] >= 0x20 && text[i] < 0x7f) << i;
    // Enciphering works in place and must undo the step above; the first and last words stand for
    // the whole block.
    blib::Xxtea::encipherWords(v, 11, key);
    EXPECT_EQ(v[0], 0x9d204ce7u);
    EXPECT_EQ(v[10], 0xa23dc8d1u);
}

TEST(Xxtea, FramingRoundTripsEveryLengthAndRejectsWrongKeys) {
    const blib::Xxtea::Key key{1, 2, 3, 4}, other{1, 2, 3, 5};
    for (size_t n = 0; n <= 21; ++n) {
        Bytes plain;
        for (size_t i = 0; i < n; ++i) plain.push_back(uint8_t(0xA0 + i));
        Bytes c = blib::Xxtea::encrypt(plain.data(), plain.size(), key);
        // The plaintext is padded to whole words and one length word is added: 5 bytes take 2 + 1
        // words, 12 bytes in all, and an empty plaintext takes 4.
        EXPECT_EQ(c.size(), 4 * ((n + 3) / 4 + 1)) << n;
        Bytes back;
        ASSERT_TRUE(blib::Xxtea::decrypt(c.data(), c.size(), key, back)) << n;
        EXPECT_EQ(back, plain);
        // An empty plaintext is left out: it frames to the length word alone, and XXTEA mixes
        // blocks of two words or more, so no key could be told from another.
        if (n > 0) {
            // The length word of a wrong decipherment is a random number; it fits in 4 of 2^32 cases.
            EXPECT_FALSE(blib::Xxtea::decrypt(c.data(), c.size(), other, back)) << n;
        }
    }
    Bytes out;
    EXPECT_FALSE(blib::Xxtea::decrypt(nullptr, 0, key, out));
}

TEST(RecordNames, PaddingAppendsFirstAndLastCharacters) {
    // Here r is the length modulo 3, less one step: lengths 3, 4 and 5 have r = 0, 1 and 2 and all
    // grow to 6. The padded length is thus a multiple of 3, which is why the Base64 name never
    // needs an = sign.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abccac"},                                    // r = 0: last, first, last
        {"abcd", "abcdad"},                                   // r = 1: first, last
        {"abcde", "abcdee"},                                  // r = 2: last
        {"LifeCur", "LifeCurLr"},                             // 7 letters, r = 1
        {"Coin", "CoinCn"},       {"MaxScore", "MaxScoree"},  // 8 letters, r = 2
    };
    for (auto [name, padded] : cases) {
        EXPECT_EQ(padding(name), padded) << name;
        EXPECT_EQ(okname(name), blib::Base64::encode(padded));
        EXPECT_EQ(okname(name).find('='), std::string::npos);
    }
}

TEST(RecordNames, VknameAndKeysFollowTheStoreSettings) {
    const auto& store = blib::host::Settings::current().store;
    EXPECT_EQ(vkname("Coin"), blib::Base64::encode(store.prefix + "Coin" + store.suffix));
    uint32_t key[4];
    const std::string text = okname("Coin");
    // The key comes from the encoded name, not the plain one: four XXH32 hashes of the same text,
    // each with its own seed from the settings.
    genKey(key, text.data(), text.size());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(key[i], XXH32(text.data(), text.size(), store.seeds[size_t(i)]));
}

TEST(RecordCipher, LayoutOfAScalarRecord) {
    const uint8_t payload[4] = {0x78, 0x56, 0x34, 0x12};
    Bytes stored = RecordCipher::encode("Coin", payload, 4);
    // 4 payload bytes become 8 in the inner layer (one data word, one length word), the digest
    // adds 4, and the outer layer pads nothing but adds its own length word: 12 + 4 = 16.
    ASSERT_EQ(stored.size(), 16u);

    // Peel the layers by hand: outer under vkname's key, then the digest, then the inner layer.
    auto keyOf = [](const std::string& text) {
        blib::Xxtea::Key k;
        genKey(k.data(), text.data(), text.size());
        return k;
    };
    Bytes inner;
    ASSERT_TRUE(blib::Xxtea::decrypt(stored.data(), stored.size(), keyOf(vkname("Coin")), inner));
    ASSERT_EQ(inner.size(), 12u);
    uint32_t digest;
    std::memcpy(&digest, inner.data() + 8, 4);
    // The digest covers the 8 enciphered bytes, not the payload, so damage can be found before the
    // inner layer is deciphered.
    EXPECT_EQ(digest, XXH32(inner.data(), 8, blib::host::Settings::current().store.digestSeed));
    Bytes plain;
    ASSERT_TRUE(blib::Xxtea::decrypt(inner.data(), 8, keyOf(okname("Coin")), plain));
    EXPECT_EQ(plain, Bytes(payload, payload + 4));
    EXPECT_EQ(RecordCipher::decode("Coin", stored.data(), stored.size()), plain);
}

TEST(RecordCipher, DamagedOrForeignRecordsReadAsAbsent) {
    const uint8_t payload[4] = {7, 0, 0, 0};
    const Bytes good = RecordCipher::encode("LifeCur", payload, 4);
    ASSERT_FALSE(RecordCipher::decode("LifeCur", good.data(), good.size()).empty());

    for (size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        // One flipped bit in each byte in turn; wherever it falls, the record must read as absent
        // and not as a wrong value.
        bad[i] ^= 0x01;
        EXPECT_TRUE(RecordCipher::decode("LifeCur", bad.data(), bad.size()).empty()) << "byte " << i;
    }
    // The first four cuts fall on word boundaries and 15 does not, so both a short frame and a
    // broken word are covered.
    for (size_t cut : {0u, 4u, 8u, 12u, 15u})
        EXPECT_TRUE(RecordCipher::decode("LifeCur", good.data(), cut).empty());
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_TRUE(RecordCipher::decode("LifeCur", longer.data(), longer.size()).empty());
    // An intact record under another name: the name goes into both keys, so a value cannot be
    // moved from one record to another.
    EXPECT_TRUE(RecordCipher::decode("LifeMax", good.data(), good.size()).empty());
}

TEST(SavePayload, StageMapBytesUseShortestSignedForms) {
    // The values sit on the edges of the MessagePack sizes: 127 fits in its own byte, 128 and 200
    // need cc and one byte, 65535 needs cd and two, 65536 and 70000 need ce and four. The leading
    // 84 is a map of 4 pairs.
    const SavePayload::Pairs pairs{{1, 3}, {127, 128}, {200, 65535}, {70000, 65536}};
    EXPECT_EQ(SavePayload::packStageMap(pairs), hex("84"
                                                    "0103"
                                                    "7fcc80"
                                                    "ccc8cdffff"
                                                    "ce00011170ce00010000"));
    EXPECT_EQ(SavePayload::packStageMap({}), hex("80"));
    SavePayload::Pairs sixteen;
    for (uint32_t i = 0; i < 16; ++i) sixteen.emplace_back(i, 1);
    // The one-byte map header holds at most 15 pairs, so 16 move to the form with a two-byte
    // count.
    EXPECT_EQ(SavePayload::packStageMap(sixteen)[0], 0xDE);

    SavePayload::Pairs back;
    const Bytes packed = SavePayload::packStageMap(pairs);
    ASSERT_TRUE(SavePayload::unpackStageMap(packed.data(), packed.size(), back));
    EXPECT_EQ(back, pairs);
}

TEST(SavePayload, LockBytes) {
    // 93 is an array of three, c3 is true and c2 is false.
    EXPECT_EQ(SavePayload::packLocks({true, false, true}), hex("93c3c2c3"));
    EXPECT_EQ(SavePayload::packLocks({false, false, false}), hex("93c2c2c2"));
}

TEST(SavePayload, ReadersRejectWrongShapes) {
    struct Case {
        const char* bytes;
        bool isMap;  // else a lock list
        bool ok;
    };
    // The two huge counts come with no data after them, so a reader must run out of input and not
    // reserve space for the claimed size. For the negative numbers only acceptance is checked, not
    // the value they turn into.
    const Case cases[] = {
        {"82010302a178", true, false},  // {1: 3, 2: "x"}
        {"820103", true, false},        // truncated
        {"8101030c", true, false},      // trailing byte
        {"93010203", true, false},      // an array, not a map
        {"8101ff", true, true},         // negative fixint value
        {"81d0f603", true, true},       // negative int8 key
        {"810191c3", true, false},      // nested container
        {"dfffffffff", true, false},    // a map claiming 4 billion pairs
        {"93c3c2c2", false, true},
        {"93c305c2", false, false},     // [true, 5, false]
        {"95c3c3c3c3c3", false, true},  // more than three: all checked
        {"95c3c3c3c301", false, false},
        {"ddffffffff", false, false},  // an array claiming 4 billion entries
        {"", false, false},
    };
    for (const Case& c : cases) {
        Bytes b = hex(c.bytes);
        if (c.isMap) {
            SavePayload::Pairs out;
            EXPECT_EQ(SavePayload::unpackStageMap(b.data(), b.size(), out), c.ok) << c.bytes;
            if (!c.ok) {
                // The first case reads {1: 3} before it meets the string, so a half-filled result
                // must be dropped.
                EXPECT_TRUE(out.empty());
            }
        } else {
            std::vector<bool> out;
            EXPECT_EQ(SavePayload::unpackLocks(b.data(), b.size(), out), c.ok) << c.bytes;
            if (!c.ok) {
                EXPECT_TRUE(out.empty());
            }
        }
    }
}
