#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
// Failures never reach the caller as errors (the game has nothing better to do than keep running), but
// the store says what happened so that the game can tell the player:
// - a file that is not a database, or is damaged, is moved aside (kept, named with the time) and a fresh
//   store takes its place (state Replaced);
// - a file or folder that cannot be written is read as it is, and writes are dropped (state ReadOnly);
// - a store that cannot be opened at all reads as empty and drops writes (state Unusable);
// - the first write that fails (read-only file, full disk) is reported once, on stderr and to the
//   write-failure listener; later ones are counted quietly.
class KeyValueStore final {
public:
    enum class Synchronous { Normal, Full };
    enum class State { Ok, Replaced, ReadOnly, Unusable };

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
    State state() const { return m_state; }
    // Where a damaged file was moved to (state Replaced), else empty.
    const std::string& movedTo() const { return m_movedTo; }
    // Whether a write or commit has failed since the store was opened (ReadOnly and Unusable drop writes
    // without counting them as failures).
    bool hasWriteFailed() const { return m_writeFailed; }
    // Called once, at the first write that fails, on the thread that wrote.
    static void setWriteFailureListener(std::function<void()> listener);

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
    State m_state = State::Ok;
    std::string m_movedTo;
    bool m_writeFailed = false;

    // The result code of the first failing step; SQLITE_OK when the store is ready.
    int open(Synchronous sync);
    bool openReadOnly();
    bool prepare(bool writable);
    void moveAside();
    void close();
    void report(const char* what);
    void writeFailed(const char* what);
};

}  // namespace blib
