#pragma once
#include <string>

namespace blib {

// A consistent copy of a key-value store's SQLite file, taken through SQLite's online backup: a store
// another connection is writing is copied as one committed state (its write-ahead log included), never as
// the bytes that happen to be on disk.
class StoreCopy final {
public:
    // Writes `to` (replaced if it exists) from the store at `from`. False, with `error` set and no `to`
    // left behind, when `from` cannot be read as a database or `to` cannot be written.
    static bool copy(const std::string& from, const std::string& to, std::string& error);
};

}  // namespace blib
