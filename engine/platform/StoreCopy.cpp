#include "engine/platform/StoreCopy.h"

#include <sqlite3.h>

#include <cstdio>

namespace blib {
namespace {
struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};
}  // namespace

bool StoreCopy::copy(const std::string& from, const std::string& to, std::string& error) {
    Db source, target;
    // Read-write only so that SQLite may use the WAL's shared memory; nothing is written to the source.
    if (sqlite3_open_v2(from.c_str(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = "cannot open " + from + ": " + (source.db ? sqlite3_errmsg(source.db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(source.db, 2000);
    std::remove(to.c_str());
    if (sqlite3_open_v2(to.c_str(), &target.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot make " + to + ": " + (target.db ? sqlite3_errmsg(target.db) : "out of memory");
        std::remove(to.c_str());
        return false;
    }
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main")) {
        // All pages in one step: the copy holds one read transaction of the source from start to end.
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    if (rc != SQLITE_DONE) {
        error = "cannot copy " + from + ": " + sqlite3_errstr(rc);
        sqlite3_close(target.db);
        target.db = nullptr;
        std::remove(to.c_str());
        return false;
    }
    return true;
}

}  // namespace blib
