/*
 * Unpacks one MessagePack value into a tree and reads it by position. The load() path passes a
 * file's bytes to parse(), which fills m_root using memory from m_zone, so the tree lasts only
 * until the next successful parse is cleared or the object is destroyed. The static readers need
 * no document state: uintAt() and stringAt() both go through at(), which takes its bounds from
 * count().
 */
#include "game/screens/CfgDoc.h"

#include "engine/platform/FileUtils.h"
#include "game/services/MsgpackWalk.h"

namespace {

constexpr size_t kZoneChunk = 2048;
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
    // Clearing the zone frees the nodes of the previous tree, so m_root is reset with it and
    // cannot point into released memory.
    if (m_parsed) {
        msgpack_zone_clear(&m_zone);
        m_root = {};
        m_parsed = false;
    }
    if (!data || size == 0) {
        why = "missing or empty";
        return false;
    }
    if (!msgpackCountsFit(data, size)) {
        why = "the MessagePack data is truncated or malformed";
        return false;
    }
    // Success means the value ended exactly at `size`. With bytes left over the unpacker has
    // already filled m_root, which is why the refusal below resets it to nil.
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
    // count() is 0 for other types, so only a map gets this far.
    return &o.via.map.ptr[i].val;
}

bool CfgDoc::uintAt(const msgpack_object& o, size_t i, uint32_t& out) {
    const msgpack_object* v = at(o, i);
    if (!v || (v->type != MSGPACK_OBJECT_POSITIVE_INTEGER && v->type != MSGPACK_OBJECT_NEGATIVE_INTEGER))
        return false;
    // Keeps the low 32 bits of the 64-bit value: 7 stays 7, while -1 comes out as 4294967295.
    out = static_cast<uint32_t>(v->via.u64);
    return true;
}

bool CfgDoc::stringAt(const msgpack_object& o, size_t i, std::string& out) {
    const msgpack_object* v = at(o, i);
    if (!v || v->type != MSGPACK_OBJECT_STR) return false;
    out.assign(v->via.str.ptr, v->via.str.size);
    return true;
}

bool CfgDoc::readTexts(const uint8_t* data, size_t size, const char* textName, std::vector<std::string>& texts,
                       std::string* title, std::string& why) {
    CfgDoc doc;
    if (!doc.parse(data, size, why)) return false;
    const msgpack_object& root = doc.root();
    if (root.type != MSGPACK_OBJECT_ARRAY || count(root) == 0) {
        why = "the root is not an array of at least one element";
        return false;
    }
    // Results are gathered in locals and handed over after the last element has passed, so a bad
    // element 5 leaves the caller's `texts` and `title` as they were. On success the texts are
    // appended to what `texts` already holds.
    std::vector<std::string> read;
    std::string firstTitle;
    for (size_t i = 0; i < count(root); ++i) {
        const msgpack_object* e = at(root, i);
        std::string text;
        if (e->type != MSGPACK_OBJECT_MAP || !stringAt(*e, 0, text)) {
            why = "element " + std::to_string(i) + " has no " + textName;
            return false;
        }
        if (i == 0 && title && !stringAt(*e, 1, firstTitle)) {
            why = "the first element has no title";
            return false;
        }
        read.push_back(std::move(text));
    }
    texts.insert(texts.end(), read.begin(), read.end());
    if (title) *title = firstTitle;
    return true;
}
