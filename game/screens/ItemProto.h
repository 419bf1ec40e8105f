#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One item of "props.cfg": what a unit costs and what unlocking it costs, in coins.
struct ITEM_PROTO {
    uint32_t itemType = 0;  // UserData::ItemType, 0..5
    uint32_t price = 0;
    uint32_t unlockPrice = 0;
};

// Every item read so far, in file order; pages index it by item number.
extern std::vector<ITEM_PROTO> s_itemProtos;

// The prototype of item `index`, or none when the table is that short.
const ITEM_PROTO* itemProtoAt(size_t index);

// Appends the items of one "props.cfg" document to `out`. The root is an array of maps whose values are
// read by position (id, price, anything, unlock price). Nothing is appended when the document is malformed
// or truncated, and no container may claim more elements than the bytes left could hold.
bool readItemProtos(const uint8_t* data, size_t size, std::vector<ITEM_PROTO>& out);
