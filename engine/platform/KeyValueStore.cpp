#include "engine/platform/KeyValueStore.h"

#include <sqlite3.h>

#include <cstdio>

namespace blib {
namespace {
KeyValueStore* s_instance = nullptr;
KeyValueStore::Synchronous s_defaultSync = KeyValueStore::Synchronous::Normal;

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
    if (!open(sync)) close();
}

KeyValueStore::~KeyValueStore() {
    if (m_depth > 0) {
        m_depth = 1;
        commitTransaction();
    }
    close();
}

bool KeyValueStore::open(Synchronous sync) {
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        report("cannot open");
        return false;
    }
    // Another process (a second copy of the game) may hold the write lock for a moment.
    sqlite3_busy_timeout(m_db, 2000);
    const char* setup = sync == Synchronous::Full ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                                  : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    if (sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS kv(name TEXT PRIMARY KEY, value BLOB NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        report("cannot set up");
        return false;
    }
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&m_get, "SELECT value FROM kv WHERE name = ?1"},
        {&m_upsert,
         "INSERT INTO kv(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value"},
        {&m_delete, "DELETE FROM kv WHERE name = ?1"},
        {&m_names, "SELECT name FROM kv ORDER BY name"},
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
    };
    for (auto& s : statements) {
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
            report("cannot prepare");
            return false;
        }
    }
    return true;
}

void KeyValueStore::close() {
    for (sqlite3_stmt** s : {&m_get, &m_upsert, &m_delete, &m_names, &m_begin, &m_commit}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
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
    if (!m_db) return false;
    StatementReset reset{m_upsert};
    sqlite3_bind_text(m_upsert, 1, name.data(), int(name.size()), SQLITE_STATIC);
    // A zero-length blob with a null pointer would bind NULL and break the NOT NULL column.
    sqlite3_bind_blob64(m_upsert, 2, length ? data : reinterpret_cast<const uint8_t*>(""), length,
                        SQLITE_STATIC);
    if (sqlite3_step(m_upsert) != SQLITE_DONE) {
        report("write failed");
        return false;
    }
    return true;
}

bool KeyValueStore::remove(const std::string& name) {
    if (!m_db) return false;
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
    if (!m_db) return;
    if (m_depth++ > 0) return;
    StatementReset reset{m_begin};
    if (sqlite3_step(m_begin) != SQLITE_DONE) {
        // The writes go on as autocommits, which loses nothing.
        report("cannot begin a transaction");
        m_depth = 0;
    }
}

void KeyValueStore::commitTransaction() {
    if (!m_db || m_depth == 0) return;
    if (--m_depth > 0) return;
    StatementReset reset{m_commit};
    if (sqlite3_step(m_commit) != SQLITE_DONE) {
        report("commit failed");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace blib
