#include "game/progress/SavePayload.h"

#include <msgpack.h>

#include <cstring>

namespace {
int appendToBytes(void* data, const char* buf, size_t len) {
    auto* out = static_cast<blib::Bytes*>(data);
    if (len == 0) return 0;
    out->resize(out->size() + len);
    std::memcpy(out->data() + out->size() - len, buf, len);
    return 0;
}

// Size in bytes of the scalar at data[0] (an element of a flat container), or 0 when it is a container or
// runs past the end.
size_t scalarSize(const uint8_t* data, size_t length) {
    auto sized = [&](size_t header, size_t body) { return header + body <= length ? header + body : 0; };
    auto be = [&](size_t n) {
        size_t v = 0;
        for (size_t i = 1; i <= n && i < length; ++i) v = v << 8 | data[i];
        return v;
    };
    uint8_t b = data[0];
    if (b <= 0x7f || b >= 0xe0 || b == 0xc0 || b == 0xc2 || b == 0xc3) return 1;
    if (b >= 0xa0 && b <= 0xbf) return sized(1, b & 0x1f);
    switch (b) {
        case 0xcc:
        case 0xd0:
            return sized(1, 1);
        case 0xcd:
        case 0xd1:
            return sized(1, 2);
        case 0xca:
        case 0xce:
        case 0xd2:
            return sized(1, 4);
        case 0xcb:
        case 0xcf:
        case 0xd3:
            return sized(1, 8);
        case 0xd4:
            return sized(1, 2);
        case 0xd5:
            return sized(1, 3);
        case 0xd6:
            return sized(1, 5);
        case 0xd7:
            return sized(1, 9);
        case 0xd8:
            return sized(1, 17);
        case 0xc4:
        case 0xd9:
            return length >= 2 ? sized(2, be(1)) : 0;
        case 0xc5:
        case 0xda:
            return length >= 3 ? sized(3, be(2)) : 0;
        case 0xc6:
        case 0xdb:
            return length >= 5 ? sized(5, be(4)) : 0;
        case 0xc7:
            return length >= 3 ? sized(3, be(1)) : 0;
        case 0xc8:
            return length >= 4 ? sized(4, be(2)) : 0;
        case 0xc9:
            return length >= 6 ? sized(6, be(4)) : 0;
        default:
            return 0;
    }
}

// True when the buffer is exactly one map or array whose elements are all scalars. The unpacker sizes
// its allocations by the counts a header declares, so a record of a few bytes could otherwise ask for
// gigabytes; every payload we accept is flat, so nothing else needs unpacking.
bool isFlatContainer(const uint8_t* data, size_t length) {
    if (length == 0) return false;
    uint8_t b = data[0];
    size_t header = 1, count = 0, perEntry = 1;
    if ((b & 0xf0) == 0x80 || (b & 0xf0) == 0x90) {
        count = b & 0x0f;
    } else if (b == 0xdc || b == 0xde || b == 0xdd || b == 0xdf) {
        header = b == 0xdc || b == 0xde ? 3 : 5;
        if (length < header) return false;
        for (size_t i = 1; i < header; ++i) count = count << 8 | data[i];
    } else {
        return false;
    }
    if ((b & 0xf0) == 0x80 || b == 0xde || b == 0xdf) perEntry = 2;
    size_t at = header;
    for (size_t n = 0; n < count * perEntry; ++n) {
        if (at >= length) return false;
        size_t size = scalarSize(data + at, length - at);
        if (size == 0) return false;
        at += size;
    }
    return at == length;
}

// Unpacks exactly one object filling the whole buffer; the object lives in `unpacked`'s zone.
bool unpackWhole(const uint8_t* data, size_t length, msgpack_unpacked& unpacked) {
    if (!isFlatContainer(data, length)) return false;
    size_t offset = 0;
    msgpack_unpack_return r =
        msgpack_unpack_next(&unpacked, reinterpret_cast<const char*>(data), length, &offset);
    return r == MSGPACK_UNPACK_SUCCESS && offset == length;
}

bool readInteger(const msgpack_object& o, uint32_t& out) {
    if (o.type == MSGPACK_OBJECT_POSITIVE_INTEGER) {
        out = static_cast<uint32_t>(o.via.u64);
        return true;
    }
    if (o.type == MSGPACK_OBJECT_NEGATIVE_INTEGER) {
        out = static_cast<uint32_t>(o.via.i64);
        return true;
    }
    return false;
}

struct Unpacked {
    msgpack_unpacked value;
    Unpacked() { msgpack_unpacked_init(&value); }
    ~Unpacked() { msgpack_unpacked_destroy(&value); }
};
}  // namespace

blib::Bytes SavePayload::packStageMap(const Pairs& pairs) {
    blib::Bytes out;
    msgpack_packer pk;
    msgpack_packer_init(&pk, &out, appendToBytes);
    msgpack_pack_map(&pk, pairs.size());
    for (const auto& [stage, value] : pairs) {
        msgpack_pack_int32(&pk, static_cast<int32_t>(stage));
        msgpack_pack_int32(&pk, static_cast<int32_t>(value));
    }
    return out;
}

bool SavePayload::unpackStageMap(const uint8_t* data, size_t length, Pairs& out) {
    out.clear();
    Unpacked u;
    if (!unpackWhole(data, length, u.value) || u.value.data.type != MSGPACK_OBJECT_MAP) return false;
    const msgpack_object_map& map = u.value.data.via.map;
    for (uint32_t i = 0; i < map.size; ++i) {
        uint32_t key, value;
        if (!readInteger(map.ptr[i].key, key) || !readInteger(map.ptr[i].val, value)) {
            out.clear();
            return false;
        }
        out.emplace_back(key, value);
    }
    return true;
}

blib::Bytes SavePayload::packLocks(const std::vector<bool>& locks) {
    blib::Bytes out;
    msgpack_packer pk;
    msgpack_packer_init(&pk, &out, appendToBytes);
    msgpack_pack_array(&pk, locks.size());
    for (bool b : locks) b ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk);
    return out;
}

bool SavePayload::unpackLocks(const uint8_t* data, size_t length, std::vector<bool>& out) {
    out.clear();
    Unpacked u;
    if (!unpackWhole(data, length, u.value) || u.value.data.type != MSGPACK_OBJECT_ARRAY) return false;
    const msgpack_object_array& array = u.value.data.via.array;
    for (uint32_t i = 0; i < array.size; ++i) {
        if (array.ptr[i].type != MSGPACK_OBJECT_BOOLEAN) {
            out.clear();
            return false;
        }
        out.push_back(array.ptr[i].via.boolean);
    }
    return true;
}
