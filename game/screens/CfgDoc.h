#pragma once
#include <msgpack.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One configuration file read as a single MessagePack document. Arrays and maps are read by position
// (map keys are never looked at), integers as unsigned and narrowed by the caller. A file whose
// containers claim more elements than it has bytes is refused before unpacking, so a few damaged bytes
// cannot make the unpacker reserve gigabytes.
class CfgDoc final {
public:
    CfgDoc();
    ~CfgDoc();
    CfgDoc(const CfgDoc&) = delete;
    CfgDoc& operator=(const CfgDoc&) = delete;

    // The whole file through the asset search paths; false with the reason when it is missing, empty or
    // not exactly one MessagePack value.
    bool load(const std::string& file, std::string& why);
    bool parse(const uint8_t* data, size_t size, std::string& why);

    const msgpack_object& root() const { return m_root; }

    // Elements of an array, or values of a map, by position; 0 for anything else.
    static size_t count(const msgpack_object& o);
    // Null past the end or when `o` is neither an array nor a map.
    static const msgpack_object* at(const msgpack_object& o, size_t i);
    static bool uintAt(const msgpack_object& o, size_t i, uint32_t& out);
    static bool stringAt(const msgpack_object& o, size_t i, std::string& out);

    // The coupon and share files: an array of at least one map whose first value is a text. `texts` gets
    // every element's text in order, `title` (when asked for) the first element's second value, which
    // must then be a text too. Nothing is written on a refusal. `textName` names the text in `why`.
    static bool readTexts(const uint8_t* data, size_t size, const char* textName, std::vector<std::string>& texts,
                          std::string* title, std::string& why);

private:
    msgpack_zone m_zone;
    msgpack_object m_root{};
    bool m_parsed = false;
};
