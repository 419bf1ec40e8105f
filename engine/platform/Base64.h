#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/FileUtils.h"

namespace blib {

// Standard Base64 (RFC 4648 alphabet "A-Za-z0-9+/", '=' padding, no line breaks).
class Base64 final {
public:
    static std::string encode(const uint8_t* data, size_t length);
    static std::string encode(std::string_view text) {
        return encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // False (and `out` cleared) on a character outside the alphabet, a bad length or misplaced padding.
    static bool decode(std::string_view text, Bytes& out);
};

}  // namespace blib
