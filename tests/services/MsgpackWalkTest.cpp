/*
 * Feeds short byte sequences to msgpackMeasure and to the two yes-or-no checks, and compares all
 * three answers with one table row. A second test measures an extremely deep nesting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/services/MsgpackWalk.h"

namespace {
// `flat` is stricter than a size above 0: the bytes must be one map or array with no container
// inside and nothing after it.
struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t size;  // what msgpackMeasure gives; 0 refused
    bool flat;
};
}  // namespace

// The stage and configuration readers need "whole and in proportion" (msgpackCountsFit), the save records
// "exactly one flat container" (msgpackIsFlatContainer): both come from the same walk.
TEST(MsgpackWalk, MeasuresWholeObjectsAndRefusesCountsTheBytesCannotHold) {
    // The flat fixmap, for example, announces two pairs, so four objects follow its header and the
    // whole takes 6 bytes. The map16 row announces four pairs but has only four bytes left, too
    // few for eight objects.
    const std::vector<Case> cases = {
        {"positive fixint", {0x07}, 1, false},
        {"empty", {}, 0, false},
        {"never-used byte", {0xc1}, 0, false},
        {"str8 whole", {0xd9, 0x02, 'h', 'i'}, 4, false},
        {"str8 cut short", {0xd9, 0x03, 'h', 'i'}, 0, false},
        {"uint32 cut short", {0xce, 0x00, 0x01}, 0, false},
        {"ext8: length, type, data", {0xc7, 0x01, 0x05, 0xaa}, 4, false},
        {"fixext2", {0xd5, 0x05, 0xaa, 0xbb}, 4, false},
        {"flat fixmap", {0x82, 0x01, 0x02, 0x03, 0xa1, 'x'}, 6, true},
        {"flat array16 of bools", {0xdc, 0x00, 0x03, 0xc3, 0xc2, 0xc3}, 6, true},
        {"empty fixarray", {0x90}, 1, true},
        {"map with an array inside", {0x81, 0x01, 0x92, 0x02, 0x03}, 5, false},
        {"array32 claiming 2^32 - 1 elements", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}, 0, false},
        {"map16 claiming more pairs than bytes", {0xde, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04}, 0, false},
        {"nested array short of one element", {0x92, 0x91, 0x01}, 0, false},
        {"a second object after the first", {0x91, 0x01, 0x02}, 2, false},
    };
    for (const Case& c : cases) {
        const MsgpackSpan span = msgpackMeasure(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(span.size, c.size) << c.what;
        // Bytes after the first object don't matter here: the last row measures 2 of its 3 bytes
        // and still fits.
        EXPECT_EQ(msgpackCountsFit(c.bytes.data(), c.bytes.size()), c.size != 0) << c.what;
        EXPECT_EQ(msgpackIsFlatContainer(c.bytes.data(), c.bytes.size()), c.flat) << c.what;
    }
}

TEST(MsgpackWalk, DeepNestingNeedsNoStack) {
    // Each 0x91 opens an array of one element, and the final 0x01 fills the innermost. A walk that
    // called itself for each level would go 200000 calls deep.
    std::vector<uint8_t> bytes(200000, 0x91);
    bytes.push_back(0x01);
    EXPECT_EQ(msgpackMeasure(bytes.data(), bytes.size()).size, bytes.size());
    EXPECT_EQ(msgpackMeasure(bytes.data(), bytes.size()).containers, 200000u);
    EXPECT_FALSE(msgpackIsFlatContainer(bytes.data(), bytes.size()));
}
