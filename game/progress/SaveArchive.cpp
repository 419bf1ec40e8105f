/*
 * Moves a save between the game's key-value store and a JSON export file. Exporting reads the
 * rows, checks each one, and writes them as Base64 with a digest over the list. Loading runs the
 * same checks on a file and yields records that replaceStore can put in place of a store. Records
 * stay enciphered in the export; checkRecord deciphers them only to test them. New files are built
 * under a temporary name and renamed at the end, so a failure before that leaves the previous file
 * in place.
 */
#include "game/progress/SaveArchive.h"

#include <cjson/cJSON.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "blib/Version.h"
#include "engine/platform/Base64.h"
#include "engine/platform/KeyValueStore.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/SavePayload.h"
#include "game/progress/UserData.h"

namespace {
using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
namespace fs = std::filesystem;

// The payload layout checkRecord expects: a four-byte value, a packed map of pairs, or packed lock
// flags.
enum class Kind { Scalar, StageMap, Locks };
struct Known {
    std::string name;  // the record's name, from which its storage name and keys come
    Kind kind;
};

// Built on the first call and unchanged afterwards, so the pointers findKnown returns stay valid.
// A record added to the save must be listed here too, or checkRecord accepts it without looking
// inside.
const std::vector<Known>& knownRecords() {
    static const std::vector<Known> known = [] {
        std::vector<Known> k;
        for (size_t i = 0; i < UserData::kScalarCount; ++i)
            k.push_back({UserData::keyName(UserData::Key(i)), Kind::Scalar});
        k.push_back({UserData::kStageStarsRecord, Kind::StageMap});
        k.push_back({UserData::kStageScoresRecord, Kind::StageMap});
        // Coupons share the packed layout of the stage maps, hence the same kind.
        k.push_back({UserData::kCouponsRecord, Kind::StageMap});
        k.push_back({UserData::kLockStatesRecord, Kind::Locks});
        return k;
    }();
    return known;
}

// The storage names come from the store settings, which are read when the first record is touched.
const Known* findKnown(const std::string& storageName) {
    for (const Known& k : knownRecords())
        if (okname(k.name.c_str()) == storageName) return &k;
    return nullptr;
}

// Hashes each record as its name with the closing zero, its length and its bytes. Without these
// separators, moving a byte from one field to the next could leave the digest unchanged. The order
// of the records counts as well.
uint32_t digestOf(const std::vector<SaveArchive::Record>& records) {
    XXH32_state_t* state = XXH32_createState();
    XXH32_reset(state, 0);
    for (const auto& r : records) {
        // Low byte first on any machine: 300 bytes give 2c 01 00 00.
        const uint8_t length[4] = {uint8_t(r.value.size()), uint8_t(r.value.size() >> 8),
                                   uint8_t(r.value.size() >> 16), uint8_t(r.value.size() >> 24)};
        XXH32_update(state, r.name.c_str(), r.name.size() + 1);
        XXH32_update(state, length, 4);
        XXH32_update(state, r.value.data(), r.value.size());
    }
    const uint32_t digest = XXH32_digest(state);
    XXH32_freeState(state);
    return digest;
}

std::string hex8(uint32_t v) {
    // Eight digits and the closing zero. The leading zeros matter because read compares digests as
    // text.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

bool readFile(const std::string& path, std::string& out, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path + " is not a file";
        return false;
    }
    // Checked before reading, so a huge file is not pulled into memory. If the size cannot be
    // determined, file_size returns the largest value and the file is refused here as well.
    if (fs::file_size(path, ec) > SaveArchive::kMaxFileBytes) {
        error = path + " is too large to be a save export";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file passes and is then refused by read,
    // as it is not JSON.
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    out = text.str();
    return true;
}

void removeStore(const std::string& path) {
    std::error_code ec;
    // The store's side files go with it, because a leftover log could be applied to a new store of
    // the same name. Missing files are normal, so errors are ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

bool storeRows(blib::KeyValueStore& store, std::vector<SaveArchive::Record>& out) {
    out.clear();
    for (const std::string& name : store.names()) {
        SaveArchive::Record r{name, {}};
        if (!store.get(name, r.value)) return false;
        out.push_back(std::move(r));
    }
    return true;
}
}  // namespace

std::string SaveArchive::write(const std::vector<Record>& records) {
    Json root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "format", kFormat);
    cJSON_AddNumberToObject(root.get(), "version", kVersion);
    cJSON_AddStringToObject(root.get(), "game", "blib " BLIB_VERSION);
    cJSON* rows = cJSON_AddObjectToObject(root.get(), "records");
    for (const Record& r : records)
        cJSON_AddStringToObject(rows, r.name.c_str(), blib::Base64::encode(r.value.data(), r.value.size()).c_str());
    // Taken over the records in the order they were added above, which is the order read meets
    // them in the file.
    cJSON_AddStringToObject(root.get(), "digest", hex8(digestOf(records)).c_str());
    // cJSON allocates this text, so it must be released with cJSON_free.
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(root.get()), cJSON_free);
    return text ? std::string(text.get()) + "\n" : std::string();
}

bool SaveArchive::read(const std::string& text, std::vector<Record>& out, std::string& error) {
    out.clear();
    Json root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    // cJSON returns null for a null root, so text that does not parse ends in the same error as a
    // foreign file.
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root.get(), "format");
    if (!cJSON_IsObject(root.get()) || !cJSON_IsString(format) || std::string(format->valuestring) != kFormat) {
        error = "it is not a blib save export (no \"format\": \"blib-save\")";
        return false;
    }
    const cJSON* version = cJSON_GetObjectItemCaseSensitive(root.get(), "version");
    if (!cJSON_IsNumber(version) || version->valuedouble != double(int(version->valuedouble))) {
        error = "it is damaged: its version is not a whole number";
        return false;
    }
    // Tested before the records, so an export in another format version is reported as such and
    // not as damaged.
    if (version->valueint != kVersion) {
        error = "it is version " + std::to_string(version->valueint) + " of the save format; this game reads version " +
                std::to_string(kVersion) + (version->valueint > kVersion ? " (use a newer blib)" : "");
        return false;
    }
    const cJSON* rows = cJSON_GetObjectItemCaseSensitive(root.get(), "records");
    const cJSON* digest = cJSON_GetObjectItemCaseSensitive(root.get(), "digest");
    if (!cJSON_IsObject(rows) || !cJSON_IsString(digest)) {
        error = "it is damaged: it has no \"records\" or no \"digest\"";
        return false;
    }
    std::set<std::string> seen;
    for (const cJSON* row = rows->child; row; row = row->next) {
        Record r{row->string ? row->string : "", {}};
        // cJSON keeps repeated keys as separate children, so duplicates have to be caught here.
        if (r.name.empty() || !seen.insert(r.name).second) {
            error = "it is damaged: a record has no name, or one name comes twice";
            return false;
        }
        if (!cJSON_IsString(row) || !blib::Base64::decode(row->valuestring, r.value)) {
            error = "it is damaged: the record " + r.name + " is not Base64";
            return false;
        }
        out.push_back(std::move(r));
    }
    // Compared before the records are deciphered, so a changed or cut file is reported as damaged
    // rather than blamed on other store settings.
    if (hex8(digestOf(out)) != digest->valuestring) {
        error = "it is damaged: its records do not match its digest (changed or cut)";
        out.clear();
        return false;
    }
    for (const Record& r : out)
        if (!checkRecord(r, error)) {
            out.clear();
            return false;
        }
    return true;
}

bool SaveArchive::checkRecord(const Record& record, std::string& error) {
    const Known* known = findKnown(record.name);
    // Unknown names are accepted, so records this game does not recognise are carried through an
    // export and import unchanged.
    if (!known) return true;
    const blib::Bytes payload = RecordCipher::decode(known->name.c_str(), record.value.data(), record.value.size());
    // An empty result can only mean failure, since a valid record never holds an empty payload.
    if (payload.empty()) {
        error = "its record " + known->name +
                " does not decipher (it was made with other store settings, or it was changed)";
        return false;
    }
    bool ok = false;
    switch (known->kind) {
        case Kind::Scalar: ok = payload.size() == 4; break;
        case Kind::StageMap: {
            SavePayload::Pairs pairs;
            ok = SavePayload::unpackStageMap(payload.data(), payload.size(), pairs);
            break;
        }
        case Kind::Locks: {
            std::vector<bool> locks;
            ok = SavePayload::unpackLocks(payload.data(), payload.size(), locks);
            break;
        }
    }
    if (!ok) error = "its record " + known->name + " holds no value of its kind";
    return ok;
}

bool SaveArchive::exportStore(const std::string& storePath, const std::string& file, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(storePath, ec)) {
        error = "there is no save at " + storePath + " yet";
        return false;
    }
    std::vector<Record> records;
    {
        blib::KeyValueStore store(storePath);
        // Tested before the rows are read, so the contents of a replacement store are not exported
        // as the player's save.
        if (store.state() == blib::KeyValueStore::State::Replaced) {
            error = "the save at " + storePath + " is damaged (kept as " + store.movedTo() + ")";
            return false;
        }
        if (!store.isOpen() || !storeRows(store, records)) {
            error = "cannot read the save at " + storePath;
            return false;
        }
    }
    // A file the import would refuse is worth nothing to the player: say so now.
    for (const Record& r : records)
        if (!checkRecord(r, error)) {
            error = "the save cannot be exported: " + error;
            return false;
        }
    const std::string text = write(records);
    // Written beside the target, so an earlier export under that name survives a failed write, and
    // the rename stays within one directory.
    const std::string partial = file + ".partial";
    {
        std::ofstream o(partial, std::ios::binary | std::ios::trunc);
        o << text;
        // Closed explicitly to flush the buffer: a full disk may show only now, and the destructor
        // would hide the error.
        o.close();
        if (!o) {
            fs::remove(partial, ec);
            error = "cannot write " + file;
            return false;
        }
    }
    fs::rename(partial, file, ec);
    if (ec) {
        fs::remove(partial, ec);
        error = "cannot write " + file;
        return false;
    }
    return true;
}

bool SaveArchive::load(const std::string& file, std::vector<Record>& records, std::string& error) {
    std::string text;
    if (!readFile(file, text, error)) return false;
    if (!read(text, records, error)) {
        // readFile already names the path in its errors; read does not know it, so it is added
        // here.
        error = file + ": " + error;
        return false;
    }
    return true;
}

bool SaveArchive::replaceStore(const std::vector<Record>& records, const std::string& storePath, std::string& error) {
    const std::string staged = storePath + ".import";
    // A staged store left by an interrupted import is removed first, or its rows would mix with
    // the new ones.
    removeStore(staged);
    {
        blib::KeyValueStore store(staged, blib::KeyValueStore::Synchronous::Full);
        store.beginTransaction();
        for (const Record& r : records) store.set(r.name, r.value);
        store.commitTransaction();
        // Checked once after the commit, which covers the individual writes as well.
        if (store.state() != blib::KeyValueStore::State::Ok || store.hasWriteFailed()) {
            removeStore(staged);
            error = "cannot write a new save beside " + storePath;
            return false;
        }
    }
    {
        // What was written is what the file holds, read back from disk.
        blib::KeyValueStore store(staged);
        std::vector<Record> back;
        std::vector<Record> sorted = records;
        // Rows come back in the order of the store's names(), so this comparison needs that to be
        // ascending by name, whatever order the caller's records have.
        std::sort(sorted.begin(), sorted.end(), [](const Record& a, const Record& b) { return a.name < b.name; });
        if (!storeRows(store, back) || back != sorted) {
            removeStore(staged);
            error = "the new save did not read back as written";
            return false;
        }
    }
    std::error_code ec;
    if (fs::exists(storePath, ec)) {
        // Closing the last connection folds the old store's write-ahead log in and deletes it; a log left
        // behind means a running game still has it open, and would be applied to the new file.
        { blib::KeyValueStore old(storePath); }
        if (fs::exists(storePath + "-wal", ec)) {
            removeStore(staged);
            error = "the save at " + storePath + " is in use: close the game first";
            return false;
        }
        // This belongs to the old store and must not be left beside the new one.
        fs::remove(storePath + "-shm", ec);
    }
    // Moves only the main file, so the staged store has to be closed by now with its log folded
    // in. Until this step the old save is still in place.
    fs::rename(staged, storePath, ec);
    if (ec) {
        // removeStore uses an error code of its own, so `ec` still holds the reason the rename
        // failed.
        removeStore(staged);
        error = "cannot put the new save in place: " + ec.message();
        return false;
    }
    return true;
}
