#pragma once
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

// The file a player keeps their progress in outside the game (`--export-save`, `--import-save`): every row
// of the save store as stored (the storage name and the enciphered value), with a format name, a version
// and a digest over the rows. Values stay enciphered, so an exported file is worth what the store is and
// no more; it reads back under the same store settings.
//
// An import is checked in full before anything is replaced: the format, the version, the digest, and that
// every record the game knows deciphers and holds a value of its kind. The new store is written beside
// the old one, read back, and only then takes its place, so a failure at any step leaves the old one.
class SaveArchive final {
public:
    static constexpr const char* kFormat = "blib-save";
    static constexpr int kVersion = 1;
    // Larger files are not read: a real export is a few kilobytes.
    static constexpr size_t kMaxFileBytes = 4u << 20;

    struct Record {
        std::string name;  // the storage name (the store's kv.name)
        blib::Bytes value;  // as stored (enciphered)
        bool operator==(const Record& o) const { return name == o.name && value == o.value; }
    };

    static std::string write(const std::vector<Record>& records);
    // False with the reason when `text` is not an export this game can take.
    static bool read(const std::string& text, std::vector<Record>& out, std::string& error);
    // False with the reason when a record the game knows does not decipher or holds no value of its kind.
    // Rows of names the game does not know are carried as they are.
    static bool checkRecord(const Record& record, std::string& error);

    // Every record of the store at `storePath`, checked, into `file` (written whole or not at all).
    static bool exportStore(const std::string& storePath, const std::string& file, std::string& error);
    // The records of `file`, checked in full (see read).
    static bool load(const std::string& file, std::vector<Record>& records, std::string& error);
    // `records` in place of the store at `storePath`; on false the store is as it was.
    static bool replaceStore(const std::vector<Record>& records, const std::string& storePath, std::string& error);
};
