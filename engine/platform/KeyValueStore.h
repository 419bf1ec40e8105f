#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

struct sqlite3;
struct sqlite3_stmt;

namespace blib {

// The engine's key-value store with binary values: one SQLite file ("save.db" in the writable folder for
// the shared instance) in WAL mode, table kv(name TEXT PRIMARY KEY, value BLOB NOT NULL).
//
// Every set() is one upsert. Outside a transaction it commits at once; with Synchronous::Normal (the
// default) a commit has been written to the WAL file before set() returns, so it survives the process
// being killed; only a power cut can take back the last commits (the file stays consistent either way).
// Synchronous::Full adds an fsync per commit for that case too.
//
// Failures never reach the caller as errors (the game has nothing better to do than keep running): a
// store that cannot be opened reads as empty and drops writes, reporting once on stderr.
class KeyValueStore final {
public:
    enum class Synchronous { Normal, Full };

    // The shared store; opened on first use in the writable folder of FileUtils.
    static KeyValueStore* getInstance();
    // Closes the shared store; the next getInstance() opens it again (tests, a changed writable folder).
    static void destroyInstance();
    // Takes effect when the shared store is next opened.
    static void setDefaultSynchronous(Synchronous s);
    static constexpr const char* kFileName = "save.db";

    explicit KeyValueStore(const std::string& path, Synchronous sync = Synchronous::Normal);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }

    // False when nothing is stored under `name` (`out` is then empty).
    bool get(const std::string& name, Bytes& out);
    bool set(const std::string& name, const uint8_t* data, size_t length);
    bool set(const std::string& name, const Bytes& data) { return set(name, data.data(), data.size()); }
    bool remove(const std::string& name);
    std::vector<std::string> names();

    // Groups the writes between them into one commit. Nested calls join the outer transaction.
    void beginTransaction();
    void commitTransaction();
    bool inTransaction() const { return m_depth > 0; }

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_names = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    int m_depth = 0;

    bool open(Synchronous sync);
    void close();
    void report(const char* what);
};

}  // namespace blib
