#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace blib {

// RFC 3986 percent-encoding for query values: the unreserved characters (ALPHA / DIGIT / "-" / "." / "_" /
// "~") stay as they are, every other byte becomes "%XX" with upper-case hex digits.
std::string percentEncode(std::string_view text);

// The inverse; "+" is left alone (it is not a space in RFC 3986). nullopt on a "%" not followed by two
// hex digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace blib
