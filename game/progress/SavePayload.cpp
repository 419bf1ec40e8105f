/*
 * Converts stage maps and lock lists to and from MessagePack. Packing streams into a growing byte
 * vector; unpacking accepts a buffer only when one flat container fills it, then checks the type
 * of each element. Both readers clear their output at the start and again on a bad element, so a
 * false result leaves it empty.
 */
#include "game/progress/SavePayload.h"

#include <msgpack.h>

#include <cstring>

#include "game/services/MsgpackWalk.h"

namespace {
// Write callback of the packer; data is the vector given to msgpack_packer_init, and 0 reports
// success. The vector grows before the copy, so the old end is found at the new size minus len.
int appendToBytes(void* data, const char* buf, size_t len) {
    auto* out = static_cast<blib::Bytes*>(data);
    if (len == 0) return 0;
    out->resize(out->size() + len);
    std::memcpy(out->data() + out->size() - len, buf, len);
    return 0;
}

// Unpacks exactly one object filling the whole buffer; the object lives in `unpacked`'s zone. Every
// payload we accept is one flat map or array, so nothing else is unpacked.
bool unpackWhole(const uint8_t* data, size_t length, msgpack_unpacked& unpacked) {
    if (!msgpackIsFlatContainer(data, length)) return false;
    size_t offset = 0;
    msgpack_unpack_return r =
        msgpack_unpack_next(&unpacked, reinterpret_cast<const char*>(data), length, &offset);
    // Bytes left over after the object keep offset below length and fail the payload.
    return r == MSGPACK_UNPACK_SUCCESS && offset == length;
}

// Values above INT32_MAX are packed as negative numbers, so both integer kinds are taken and cut
// to 32 bits: 4294967295 is packed as -1 and reads back as 4294967295.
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

// Frees the zone on every return path; the map and array pointers lead into it, so this must
// outlive the loops over them.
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
