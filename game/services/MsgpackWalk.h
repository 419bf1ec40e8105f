#pragma once
#include <cstddef>
#include <cstdint>

// Shared by every reader of MessagePack bytes (stage files, the map, the configuration files, the save
// records). msgpack-c allocates a container's element table as soon as it reads the header, so a few bytes
// that claim 2^32 elements make it reserve gigabytes. Walking the headers first and refusing any container
// that claims more elements than there are bytes left keeps the allocation in proportion to the input.

struct MsgpackSpan {
    // Bytes of the first object, headers and contents; 0 when the bytes hold no whole object or a header
    // claims more elements than bytes remain.
    size_t size = 0;
    // Maps and arrays met on the way, the outermost one included.
    size_t containers = 0;
};

// Walks the first object's headers without unpacking anything; iterative, so nesting costs no stack.
inline MsgpackSpan msgpackMeasure(const uint8_t* p, size_t n) {
    size_t at = 0;
    size_t containers = 0;
    uint64_t pending = 1;
    auto need = [&](uint64_t bytes) { return bytes <= n - at; };
    auto be = [&](size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | p[at + i];
        at += width;
        return v;
    };
    while (pending > 0) {
        if (!need(1)) return {};
        const uint8_t t = p[at++];
        --pending;
        uint64_t skip = 0, items = 0;
        bool container = false;
        if (t <= 0x7f || t >= 0xe0 || (t >= 0xc0 && t <= 0xc3 && t != 0xc1)) {
        } else if (t >= 0x80 && t <= 0x8f) {
            items = 2 * uint64_t(t & 0x0f);
            container = true;
        } else if (t >= 0x90 && t <= 0x9f) {
            items = t & 0x0f;
            container = true;
        } else if (t >= 0xa0 && t <= 0xbf) {
            skip = t & 0x1f;
        } else {
            switch (t) {
            case 0xc4: case 0xd9: if (!need(1)) return {}; skip = be(1); break;
            case 0xc5: case 0xda: if (!need(2)) return {}; skip = be(2); break;
            case 0xc6: case 0xdb: if (!need(4)) return {}; skip = be(4); break;
            case 0xc7: if (!need(1)) return {}; skip = be(1) + 1; break;
            case 0xc8: if (!need(2)) return {}; skip = be(2) + 1; break;
            case 0xc9: if (!need(4)) return {}; skip = be(4) + 1; break;
            case 0xca: skip = 4; break;
            case 0xcb: skip = 8; break;
            case 0xcc: case 0xd0: skip = 1; break;
            case 0xcd: case 0xd1: skip = 2; break;
            case 0xce: case 0xd2: skip = 4; break;
            case 0xcf: case 0xd3: skip = 8; break;
            case 0xd4: skip = 2; break;
            case 0xd5: skip = 3; break;
            case 0xd6: skip = 5; break;
            case 0xd7: skip = 9; break;
            case 0xd8: skip = 17; break;
            case 0xdc: if (!need(2)) return {}; items = be(2); container = true; break;
            case 0xdd: if (!need(4)) return {}; items = be(4); container = true; break;
            case 0xde: if (!need(2)) return {}; items = 2 * be(2); container = true; break;
            case 0xdf: if (!need(4)) return {}; items = 2 * be(4); container = true; break;
            default: return {};  // 0xc1 is never used
            }
        }
        if (!need(skip)) return {};
        at += size_t(skip);
        if (items > n - at) return {};
        pending += items;
        if (container) ++containers;
    }
    return {at, containers};
}

// The first object is whole and no header claims more than the bytes hold (bytes after it are allowed).
inline bool msgpackCountsFit(const uint8_t* p, size_t n) { return msgpackMeasure(p, n).size != 0; }

// The bytes are exactly one map or array whose elements are all scalars.
inline bool msgpackIsFlatContainer(const uint8_t* p, size_t n) {
    const MsgpackSpan span = msgpackMeasure(p, n);
    const bool outerIsContainer = n > 0 && ((p[0] & 0xe0) == 0x80 || (p[0] >= 0xdc && p[0] <= 0xdf));
    return span.size == n && outerIsContainer && span.containers == 1;
}
