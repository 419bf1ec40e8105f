#include "engine/platform/KeyValueStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/platform/Clock.h"

namespace blib {
namespace {
KeyValueStore* s_instance = nullptr;
KeyValueStore::Synchronous s_defaultSync = KeyValueStore::Synchronous::Normal;
std::function<void()> s_writeFailureListener;

// Resets a statement when the call using it ends, whichever way it returns.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};
}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    if (!s_instance) {
        std::string dir = FileUtils::getInstance()->getWritablePath();
        s_instance = new KeyValueStore(dir + kFileName, s_defaultSync);
    }
    return s_instance;
}

void KeyValueStore::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void KeyValueStore::setDefaultSynchronous(Synchronous s) {
    s_defaultSync = s;
}

KeyValueStore::KeyValueStore(const std::string& path, Synchronous sync) : m_path(path) {
    int code = open(sync);
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
        close();
        moveAside();
        code = m_movedTo.empty() ? code : open(sync);
        if (code == SQLITE_OK) m_state = State::Replaced;
    }
    if (code == SQLITE_OK) return;
    close();
    // A folder or file we may not write: what is there can still be read.
    if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT && openReadOnly()) {
        m_state = State::ReadOnly;
        return;
    }
    close();
    m_state = State::Unusable;
}

KeyValueStore::~KeyValueStore() {
    if (m_depth > 0) {
        m_depth = 1;
        commitTransaction();
    }
    close();
}

int KeyValueStore::open(Synchronous sync) {
    if (int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        rc != SQLITE_OK) {
        report("cannot open");
        return rc;
    }
    // Another process (a second copy of the game) may hold the write lock for a moment.
    sqlite3_busy_timeout(m_db, 2000);
    const char* setup = sync == Synchronous::Full ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                                  : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    if (int rc = sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        report("cannot set up");
        return rc;
    }
    // A file cut short or overwritten in places opens fine and fails later, record by record.
    int check = SQLITE_OK;
    sqlite3_exec(
        m_db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            if (!values[0] || std::string(values[0]) != "ok") *static_cast<int*>(out) = SQLITE_CORRUPT;
            return 0;
        },
        &check, nullptr);
    if (check != SQLITE_OK) {
        report("is damaged");
        return check;
    }
    if (int rc = sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS kv(name TEXT PRIMARY KEY, value BLOB NOT NULL)",
                              nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        report("cannot set up");
        return rc;
    }
    // A write-protected file opens quietly read-only, and a folder we may not write fails only at the
    // first write (no WAL file can be made): find out now, not at the player's first coin.
    if (sqlite3_db_readonly(m_db, "main") == 1) return SQLITE_READONLY;
    if (int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        report("cannot be written");
        return rc;
    }
    return prepare(true) ? SQLITE_OK : SQLITE_ERROR;
}

bool KeyValueStore::openReadOnly() {
    // Immutable: in a folder we cannot write, SQLite could not make the WAL's shared-memory file; the game
    // folds the WAL back into the file when it ends, so the file itself holds the records.
    const std::string uri = "file:" + m_path + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* probe = nullptr;
    const bool ok = sqlite3_prepare_v2(m_db, "SELECT 1 FROM kv LIMIT 1", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return ok && prepare(false);
}

bool KeyValueStore::prepare(bool writable) {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
        bool writes;
    } statements[] = {
        {&m_get, "SELECT value FROM kv WHERE name = ?1", false},
        {&m_upsert,
         "INSERT INTO kv(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value", true},
        {&m_delete, "DELETE FROM kv WHERE name = ?1", true},
        {&m_names, "SELECT name FROM kv ORDER BY name", false},
        {&m_begin, "BEGIN IMMEDIATE", true},
        {&m_commit, "COMMIT", true},
    };
    for (auto& s : statements) {
        if (s.writes && !writable) continue;
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
            report("cannot prepare");
            return false;
        }
    }
    return true;
}

// The damaged file and its journal files are kept beside the new store, named with the local time.
void KeyValueStore::moveAside() {
    const std::time_t now = static_cast<std::time_t>(Clock::deviceSeconds());
    std::tm local{};
    char stamp[32] = "unknown-time";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = m_path + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(target); ++n) target = m_path + ".damaged-" + stamp + "-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(m_path, target, ec);
    if (ec) {
        std::fprintf(stderr, "save store %s: damaged, and it cannot be moved aside (%s)\n", m_path.c_str(),
                     ec.message().c_str());
        return;
    }
    for (const char* journal : {"-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::rename(m_path + journal, target + journal, ignored);
    }
    m_movedTo = target;
    std::fprintf(stderr, "save store %s: damaged; kept as %s, a new store is started\n", m_path.c_str(),
                 target.c_str());
}

void KeyValueStore::close() {
    for (sqlite3_stmt** s : {&m_get, &m_upsert, &m_delete, &m_names, &m_begin, &m_commit}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

void KeyValueStore::setWriteFailureListener(std::function<void()> listener) {
    s_writeFailureListener = std::move(listener);
}

void KeyValueStore::writeFailed(const char* what) {
    if (m_writeFailed) return;
    m_writeFailed = true;
    report(what);
    std::fprintf(stderr, "save store %s: later writes that fail are not reported\n", m_path.c_str());
    if (s_writeFailureListener) s_writeFailureListener();
}

void KeyValueStore::report(const char* what) {
    std::fprintf(stderr, "save store %s: %s (%s)\n", m_path.c_str(), what,
                 m_db ? sqlite3_errmsg(m_db) : "(out of memory)");
}

bool KeyValueStore::get(const std::string& name, Bytes& out) {
    out.clear();
    if (!m_db) return false;
    StatementReset reset{m_get};
    sqlite3_bind_text(m_get, 1, name.data(), int(name.size()), SQLITE_STATIC);
    if (sqlite3_step(m_get) != SQLITE_ROW) return false;
    auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(m_get, 0));
    int size = sqlite3_column_bytes(m_get, 0);
    if (blob && size > 0) out.assign(blob, blob + size);
    return true;
}

bool KeyValueStore::set(const std::string& name, const uint8_t* data, size_t length) {
    if (!m_db || !m_upsert) return false;
    StatementReset reset{m_upsert};
    sqlite3_bind_text(m_upsert, 1, name.data(), int(name.size()), SQLITE_STATIC);
    // A zero-length blob with a null pointer would bind NULL and break the NOT NULL column.
    sqlite3_bind_blob64(m_upsert, 2, length ? data : reinterpret_cast<const uint8_t*>(""), length,
                        SQLITE_STATIC);
    if (sqlite3_step(m_upsert) != SQLITE_DONE) {
        writeFailed("write failed");
        return false;
    }
    return true;
}

bool KeyValueStore::remove(const std::string& name) {
    if (!m_db || !m_delete) return false;
    StatementReset reset{m_delete};
    sqlite3_bind_text(m_delete, 1, name.data(), int(name.size()), SQLITE_STATIC);
    return sqlite3_step(m_delete) == SQLITE_DONE;
}

std::vector<std::string> KeyValueStore::names() {
    std::vector<std::string> out;
    if (!m_db) return out;
    StatementReset reset{m_names};
    while (sqlite3_step(m_names) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(m_names, 0)),
                         size_t(sqlite3_column_bytes(m_names, 0)));
    return out;
}

void KeyValueStore::beginTransaction() {
    if (!m_db || !m_begin) return;
    if (m_depth++ > 0) return;
    StatementReset reset{m_begin};
    if (sqlite3_step(m_begin) != SQLITE_DONE) {
        // The writes go on as autocommits, which loses nothing.
        writeFailed("cannot begin a transaction");
        m_depth = 0;
    }
}

void KeyValueStore::commitTransaction() {
    if (!m_db || !m_commit || m_depth == 0) return;
    if (--m_depth > 0) return;
    StatementReset reset{m_commit};
    if (sqlite3_step(m_commit) != SQLITE_DONE) {
        writeFailed("commit failed");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace blib
