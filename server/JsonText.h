#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace blib::server {

// Codes, kinds, device ids and request paths are bytes from the outside: any of them may be invalid
// UTF-8, which JSON cannot hold. These make any bytes fit a JSON document.
class JsonText final {
public:
    static bool isUtf8(std::string_view bytes);
    // `bytes` with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
    static std::string toUtf8(std::string_view bytes);
    // A JSON string literal (quotes included) for any bytes: invalid UTF-8 as U+FFFD, controls escaped.
    static std::string quoted(std::string_view bytes);
    static std::string hex(std::string_view bytes);
    static std::optional<std::string> unhex(std::string_view hex);
};

}  // namespace blib::server
