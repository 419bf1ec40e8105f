/*
 * Checks how readItemProtos turns a msgpack table of items into ITEM_PROTO records. One test reads
 * the table from the built resources; the others put documents together in memory and hand the raw
 * bytes to the reader. Between them they pin down that an id is stored one lower as itemType, that
 * a successful read appends to the vector, and that a refused document leaves the vector's size as
 * it was.
 */
#include <gtest/gtest.h>

#include <msgpack.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "game/screens/ItemProto.h"

namespace {
using Packer = std::function<void(msgpack_packer&)>;

// The bytes are copied out before the sbuffer is destroyed, because the buffer owns the memory
// behind data. The packer does not compare headers with what follows, so fill itself must write as
// many objects as it declares.
std::vector<uint8_t> pack(const Packer& fill) {
    msgpack_sbuffer buf;
    msgpack_sbuffer_init(&buf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buf, msgpack_sbuffer_write);
    fill(pk);
    std::vector<uint8_t> out(buf.data, buf.data + buf.size);
    msgpack_sbuffer_destroy(&buf);
    return out;
}

// One item as the level tool writes it: {id, price, name, unlockPrice}, keys ignored by the reader.
void item(msgpack_packer& pk, uint64_t id, uint64_t price, uint64_t unlock) {
    msgpack_pack_map(&pk, 4);
    // The list order becomes the order of the values in the document. Since the reader goes by
    // position, moving a key here would move its value into another field.
    for (const char* key : {"id", "price", "name", "unlockPrice"}) {
        msgpack_pack_str_with_body(&pk, key, std::strlen(key));
        if (std::string(key) == "name") msgpack_pack_str_with_body(&pk, "x", 1);
        else msgpack_pack_uint64(&pk, std::string(key) == "id" ? id : std::string(key) == "price" ? price : unlock);
    }
}
}  // namespace

TEST(ItemProtoTest, TheShippedTableListsTheSixItemsInOrder) {
    const std::string file = std::string(BLIB_BINARY_DIR) + "/Resources/props.cfg";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no built resources";
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(file);
    std::vector<ITEM_PROTO> items;
    ASSERT_TRUE(readItemProtos(bytes.data(), bytes.size(), items));
    ASSERT_EQ(items.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(items[i].itemType, i);
    EXPECT_EQ(items[0].price, 120u);
    EXPECT_EQ(items[2].unlockPrice, 600u);
    EXPECT_EQ(items[5].price, 260u);
}

TEST(ItemProtoTest, ValuesAreTakenByPositionAndEachReadAppends) {
    const auto doc = pack([](msgpack_packer& pk) {
        msgpack_pack_array(&pk, 2);
        item(pk, 1, 7, 9);
        item(pk, 6, 8, 0);
    });
    std::vector<ITEM_PROTO> items;
    ASSERT_TRUE(readItemProtos(doc.data(), doc.size(), items));
    // The same vector is passed again: 2 + 2 = 4 records, with the second read at indices 2 and 3.
    // That is why items[3] repeats id 6 as itemType 5.
    ASSERT_TRUE(readItemProtos(doc.data(), doc.size(), items));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].itemType, 5u);
    EXPECT_EQ(items[1].price, 8u);
    EXPECT_EQ(items[0].unlockPrice, 9u);
    EXPECT_EQ(items[3].itemType, 5u);
}

TEST(ItemProtoTest, AMalformedFileAddsNothing) {
    // Base for the truncated and trailing-byte cases. Its last byte is the value 9, so cutting
    // three bytes takes that value and the end of the key before it.
    const auto good = pack([](msgpack_packer& pk) {
        msgpack_pack_array(&pk, 1);
        item(pk, 1, 7, 9);
    });
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"root is a map", pack([](msgpack_packer& pk) { item(pk, 1, 2, 3); })},
        {"element is an array", pack([](msgpack_packer& pk) {
             msgpack_pack_array(&pk, 1);
             msgpack_pack_array(&pk, 4);
             for (int k = 0; k < 4; ++k) msgpack_pack_uint8(&pk, 1);
         })},
        {"element has three values", pack([](msgpack_packer& pk) {
             msgpack_pack_array(&pk, 1);
             msgpack_pack_map(&pk, 3);
             // Three pairs take six objects, so the map is complete and just has too few pairs.
             for (int k = 0; k < 6; ++k) msgpack_pack_uint8(&pk, 1);
         })},
        {"price is text", pack([](msgpack_packer& pk) {
             msgpack_pack_array(&pk, 1);
             msgpack_pack_map(&pk, 4);
             for (int k = 0; k < 4; ++k) {
                 msgpack_pack_uint8(&pk, uint8_t(k));
                 // The second pair is the price position. Its digits are text, which must not be
                 // converted to a number.
                 if (k == 1) msgpack_pack_str_with_body(&pk, "120", 3);
                 else msgpack_pack_uint8(&pk, 1);
             }
         })},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"bytes after the document", [&] { auto b = good; b.push_back(0xc0); return b; }()},
        {"an array claiming 2^32 - 1 elements", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x80}},
    };
    for (const Case& c : cases) {
        // Starting with one record shows two things at once: a size of 2 would mean something was
        // appended, a size of 0 that the reader cleared the caller's vector.
        std::vector<ITEM_PROTO> items(1);
        EXPECT_FALSE(readItemProtos(c.bytes.data(), c.bytes.size(), items)) << c.what;
        EXPECT_EQ(items.size(), 1u) << c.what;
    }
}
