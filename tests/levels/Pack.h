#pragma once
// Hand-built MessagePack documents for loader fixtures: a small value tree and its packer, so that a test
// can take a sound stage file apart and break exactly one thing in it.
#include "tools/stagec/StageFile.h"

#include <msgpack.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MsgValue {
    enum Kind { Uint, Int, Float, Str, Nil, Array, Map } kind = Uint;
    uint64_t u = 0;
    int64_t i = 0;
    std::string s;
    std::vector<MsgValue> items;  // arrays; maps hold key, value, key, value ...

    MsgValue(uint64_t v = 0) : u(v) {}
    static MsgValue neg(int64_t v) { MsgValue m; m.kind = Int; m.i = v; return m; }
    static MsgValue real(double) { MsgValue m; m.kind = Float; return m; }
    static MsgValue str(std::string t) { MsgValue m; m.kind = Str; m.s = std::move(t); return m; }
    static MsgValue nil() { MsgValue m; m.kind = Nil; return m; }
    static MsgValue arr(std::vector<MsgValue> v = {}) { MsgValue m; m.kind = Array; m.items = std::move(v); return m; }
    static MsgValue map(std::vector<MsgValue> kv) { MsgValue m; m.kind = Map; m.items = std::move(kv); return m; }
};

inline void packValue(msgpack_packer& pk, const MsgValue& v) {
    switch (v.kind) {
    case MsgValue::Uint: msgpack_pack_uint64(&pk, v.u); break;
    case MsgValue::Int: msgpack_pack_int64(&pk, v.i); break;
    case MsgValue::Float: msgpack_pack_double(&pk, 1.5); break;
    case MsgValue::Str: msgpack_pack_str_with_body(&pk, v.s.data(), v.s.size()); break;
    case MsgValue::Nil: msgpack_pack_nil(&pk); break;
    case MsgValue::Array:
        msgpack_pack_array(&pk, v.items.size());
        for (const auto& x : v.items) packValue(pk, x);
        break;
    case MsgValue::Map:
        msgpack_pack_map(&pk, v.items.size() / 2);
        for (const auto& x : v.items) packValue(pk, x);
        break;
    }
}

inline std::vector<uint8_t> packed(const MsgValue& v) {
    msgpack_sbuffer buf;
    msgpack_sbuffer_init(&buf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buf, msgpack_sbuffer_write);
    packValue(pk, v);
    std::vector<uint8_t> out(buf.data, buf.data + buf.size);
    msgpack_sbuffer_destroy(&buf);
    return out;
}

// A stage file around `payload`: 8 free bytes and the length field, which says `length` (default: the truth).
inline std::vector<uint8_t> stageFile(const std::vector<uint8_t>& payload, int64_t length = -1) {
    const uint32_t len = length < 0 ? uint32_t(payload.size()) : uint32_t(length);
    std::vector<uint8_t> out = {'t', 'e', 's', 't', 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(len >> (8 * k)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline MsgValue bubble(uint64_t aux, uint64_t value, uint64_t col, uint64_t bottomRow, uint64_t buff) {
    return MsgValue::arr({aux, value, col, bottomRow, buff});
}

// A sound root of 14 elements: three rows (file rows 0..2 from the bottom), two send bubbles, three stars.
inline MsgValue sampleRoot() {
    using V = MsgValue;
    return V::arr({
        V(1),                                                    // 0 mode
        V(0),                                                    // 1 stagger of the file's bottom row
        V(3),                                                    // 2 row count N
        V(3),                                                    // 3 row count parity
        V(25),                                                   // 4 shots
        V(0),                                                    // 5 random send
        V(1),                                                    // 6 shuffle
        V::arr({V(1000), V(2000), V(3000)}),                     // 7 stars
        V::arr({bubble(0, 1, 0, 0, 0), bubble(0, 2, 0, 0, 0)}),  // 8 send
        V::arr({V::arr({bubble(0, 3, 0, 0, 0)}),                 // 9 rows, from the bottom
                V::arr({bubble(0, 4, 0, 1, 0), bubble(0, 5, 1, 1, 3)}),
                V::arr({bubble(9, 1, 0, 2, 0)})}),
        V(2),                                                    // 10 background
        V(4),                                                    // 11 guide
        V(11),                                                   // 12 goal
        V::arr({V::arr({V(1), V(0)}), V::arr({V(3), V(1)})}),    // 13 item flags
    });
}

// Failures show a record as the JSON that --dump prints.
inline void PrintTo(const STAGE_PROTO& p, std::ostream* os) { *os << StageFile::toJson(p); }
