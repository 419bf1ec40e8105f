#include "game/screens/CfgDoc.h"

#include "engine/platform/FileUtils.h"

namespace {

constexpr size_t kZoneChunk = 2048;

// Walks the type headers without building anything; false when the data ends early or a container
// claims more elements than there are bytes left (each element takes at least one byte).
bool countsFitInData(const uint8_t* p, size_t n) {
    size_t at = 0;
    uint64_t pending = 1;
    auto need = [&](uint64_t bytes) { return bytes <= n - at; };
    auto be = [&](size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | p[at + i];
        at += width;
        return v;
    };
    while (pending > 0) {
        if (!need(1)) return false;
        const uint8_t t = p[at++];
        --pending;
        uint64_t skip = 0, items = 0;
        if (t <= 0x7f || t >= 0xe0 || t == 0xc0 || t == 0xc2 || t == 0xc3) {
        } else if (t <= 0x8f) {
            items = 2 * uint64_t(t & 0x0f);
        } else if (t <= 0x9f) {
            items = t & 0x0f;
        } else if (t <= 0xbf) {
            skip = t & 0x1f;
        } else {
            switch (t) {
            case 0xc4: case 0xd9: if (!need(1)) return false; skip = be(1); break;
            case 0xc5: case 0xda: if (!need(2)) return false; skip = be(2); break;
            case 0xc6: case 0xdb: if (!need(4)) return false; skip = be(4); break;
            case 0xc7: if (!need(1)) return false; skip = be(1) + 1; break;
            case 0xc8: if (!need(2)) return false; skip = be(2) + 1; break;
            case 0xc9: if (!need(4)) return false; skip = be(4) + 1; break;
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
            case 0xdc: if (!need(2)) return false; items = be(2); break;
            case 0xdd: if (!need(4)) return false; items = be(4); break;
            case 0xde: if (!need(2)) return false; items = 2 * be(2); break;
            case 0xdf: if (!need(4)) return false; items = 2 * be(4); break;
            default: return false;  // 0xc1 is never used
            }
        }
        if (!need(skip)) return false;
        at += size_t(skip);
        if (items > n - at) return false;
        pending += items;
    }
    return true;
}

}  // namespace

CfgDoc::CfgDoc() { msgpack_zone_init(&m_zone, kZoneChunk); }

CfgDoc::~CfgDoc() { msgpack_zone_destroy(&m_zone); }

bool CfgDoc::load(const std::string& file, std::string& why) {
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(file);
    if (bytes.empty()) {
        why = "missing or empty";
        return false;
    }
    return parse(bytes.data(), bytes.size(), why);
}

bool CfgDoc::parse(const uint8_t* data, size_t size, std::string& why) {
    if (m_parsed) {
        msgpack_zone_clear(&m_zone);
        m_root = {};
        m_parsed = false;
    }
    if (!data || size == 0) {
        why = "missing or empty";
        return false;
    }
    if (!countsFitInData(data, size)) {
        why = "the MessagePack data is truncated or malformed";
        return false;
    }
    size_t off = 0;
    const auto rc = msgpack_unpack(reinterpret_cast<const char*>(data), size, &off, &m_zone, &m_root);
    if (rc != MSGPACK_UNPACK_SUCCESS) {
        why = rc == MSGPACK_UNPACK_EXTRA_BYTES ? "bytes left after the MessagePack value"
                                               : "the MessagePack data is malformed";
        m_root = {};
        return false;
    }
    m_parsed = true;
    return true;
}

size_t CfgDoc::count(const msgpack_object& o) {
    if (o.type == MSGPACK_OBJECT_ARRAY) return o.via.array.size;
    if (o.type == MSGPACK_OBJECT_MAP) return o.via.map.size;
    return 0;
}

const msgpack_object* CfgDoc::at(const msgpack_object& o, size_t i) {
    if (i >= count(o)) return nullptr;
    if (o.type == MSGPACK_OBJECT_ARRAY) return &o.via.array.ptr[i];
    return &o.via.map.ptr[i].val;
}

bool CfgDoc::uintAt(const msgpack_object& o, size_t i, uint32_t& out) {
    const msgpack_object* v = at(o, i);
    if (!v || (v->type != MSGPACK_OBJECT_POSITIVE_INTEGER && v->type != MSGPACK_OBJECT_NEGATIVE_INTEGER))
        return false;
    out = static_cast<uint32_t>(v->via.u64);
    return true;
}

bool CfgDoc::stringAt(const msgpack_object& o, size_t i, std::string& out) {
    const msgpack_object* v = at(o, i);
    if (!v || v->type != MSGPACK_OBJECT_STR) return false;
    out.assign(v->via.str.ptr, v->via.str.size);
    return true;
}
