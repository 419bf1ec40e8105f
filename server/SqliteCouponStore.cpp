/*
 * Keeps coupons, their rewards and their redemptions in an SQLite file. open() lets migrate()
 * bring the file to the current layout before it hands out the store; later operations borrow a
 * Conn from pool_ and run statements that the Conn caches. Writes happen inside a Transaction that
 * takes SQLite's write lock at its start and rolls back unless it was committed. redeem() looks
 * without that lock first, and only for a code that seems claimable does it queue on writer_, take
 * the lock, look again and write.
 */
#include "server/SqliteCouponStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>

namespace blib::server {
namespace {

// Each entry brings the tables from the version before it to its own; entry i makes version i + 1.
// Version 1 is the layout the first server made without a version table, so its files migrate as is.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS coupon(
  code TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  uses INTEGER NOT NULL,
  uses_left INTEGER NOT NULL,
  expires INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE TABLE IF NOT EXISTS coupon_reward(
  code TEXT NOT NULL REFERENCES coupon(code),
  idx INTEGER NOT NULL,
  type INTEGER NOT NULL,
  num INTEGER NOT NULL,
  PRIMARY KEY(code, idx)
) STRICT;
CREATE TABLE IF NOT EXISTS redemption(
  dev_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  code TEXT NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY(dev_id, kind)
) STRICT;
)sql",
};
// migrate() indexes the table by version, so the number of entries and kSchemaVersion must grow
// together; otherwise the build stops here.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == CouponStore::kSchemaVersion);

// The join yields at most one redemption, as (dev_id, kind) is its key. r.code is NULL when the
// device holds nothing of this kind; otherwise it names the code that was redeemed, this one or
// another.
const char* const kFindCoupon =
    "SELECT c.kind, c.uses_left, c.expires, r.code FROM coupon c "
    "LEFT JOIN redemption r ON r.dev_id=?2 AND r.kind=c.kind WHERE c.code=?1";
const char* const kRewards = "SELECT type, num FROM coupon_reward WHERE code=? ORDER BY idx";
// The condition keeps uses_left from going below zero: with no use left the statement changes no
// row, which redeem() checks through sqlite3_changes.
const char* const kUse = "UPDATE coupon SET uses_left = uses_left - 1 WHERE code=? AND uses_left > 0";
const char* const kNote = "INSERT INTO redemption(dev_id, kind, code, at) VALUES(?,?,?,?)";
const char* const kInsertCoupon = "INSERT INTO coupon(code, kind, uses, uses_left, expires) VALUES(?,?,?,?,?)";
const char* const kInsertReward = "INSERT INTO coupon_reward(code, idx, type, num) VALUES(?,?,?,?)";
const char* const kListCoupons = "SELECT code, kind, uses, uses_left, expires FROM coupon ORDER BY code";
const char* const kListRedeemed = "SELECT dev_id, at FROM redemption WHERE code=? ORDER BY at, dev_id";

}  // namespace

// One SQLite connection with its prepared statements, which it owns: callers must not finalize
// them. A statement is shared by all who ask for the same SQL on this connection, so one use must
// be over before the next begins.
struct SqliteCouponStore::Conn {
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements;  // keyed by the SQL constants above

    ~Conn() {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // some.
        for (auto& [sql, s] : statements) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    std::string error() const { return sqlite3_errmsg(db); }

    bool exec(const char* sql, std::string* error = nullptr) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        // The message is copied before it is freed; sqlite3_free accepts null.
        if (error) *error = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return false;
    }

    // The statement for `sql`, reset and unbound; prepared once per connection.
    sqlite3_stmt* statement(const char* sql) {
        // The lookup compares the pointer, not the text, so callers pass constants or literals. A
        // string built at run time could miss its entry, or hit a wrong one once its address is
        // reused.
        auto it = statements.find(sql);
        if (it != statements.end()) {
            // Resetting alone keeps the old parameter values, so the bindings are cleared as well.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
        statements.emplace(sql, s);
        return s;
    }
};

namespace {

using Conn = SqliteCouponStore::Conn;

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `v` may go away before the
    // statement is stepped. The explicit length means that the text does not end at a zero byte.
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
    // The text is fetched before its length, because sqlite3_column_bytes then refers to the
    // converted value. A NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

std::unique_ptr<Conn> connect(const std::string& path, int busyMs, std::string* error) {
    auto conn = std::make_unique<Conn>();
    const int rc = sqlite3_open_v2(path.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and the detailed message is
        // read from it; without one the result code has to do. Conn's destructor closes the handle
        // either way.
        if (error) *error = conn->db ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc);
        return nullptr;
    }
    // Lets SQLite wait up to busyMs for a lock that another connection holds, instead of failing
    // at once.
    sqlite3_busy_timeout(conn->db, busyMs);
    // SQLite leaves foreign keys unchecked by default and keeps the setting per connection, so it
    // is made on each new one.
    conn->exec("PRAGMA foreign_keys=ON");
    // In WAL mode NORMAL loses no commit when the process dies, only (the last few) when the machine
    // loses power; FULL syncs the disk on every redemption, which under load costs more than the rest.
    conn->exec("PRAGMA synchronous=NORMAL");
    return conn;
}

// Rolls back unless committed.
class Transaction final {
public:
    explicit Transaction(Conn& c) : c_(c) {}
    ~Transaction() {
        if (open_) c_.exec("ROLLBACK");
    }
    // IMMEDIATE asks for the write lock now. A plain BEGIN would take it at the first write, which
    // can fail when another writer has committed after this transaction's first read.
    bool begin() { return open_ = c_.exec("BEGIN IMMEDIATE"); }
    bool commit() {
        if (!c_.exec("COMMIT")) return false;  // the destructor rolls back
        open_ = false;
        return true;
    }

private:
    Conn& c_;
    bool open_ = false;
};

// Appends to `out` in the stored order, so the caller clears it where needed. The loop also ends
// on an error; SQLITE_DONE tells a complete list from one that broke off.
bool readRewards(Conn& c, const std::string& code, std::vector<CouponStore::Reward>& out) {
    sqlite3_stmt* s = c.statement(kRewards);
    if (!s) return false;
    bindText(s, 1, code);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1)});
    return rc == SQLITE_DONE;
}

bool readRedeemed(Conn& c, const std::string& code, std::vector<CouponStore::Redeemed>& out) {
    sqlite3_stmt* s = c.statement(kListRedeemed);
    if (!s) return false;
    bindText(s, 1, code);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back({columnText(s, 0), sqlite3_column_int64(s, 1)});
    return rc == SQLITE_DONE;
}

// Inserts `coupon` with its uses left and redemptions as given; inside the caller's transaction.
bool insertCoupon(Conn& c, const CouponStore::Coupon& coupon, std::string* error) {
    sqlite3_stmt* ins = c.statement(kInsertCoupon);
    if (!ins) {
        if (error) *error = c.error();
        return false;
    }
    bindText(ins, 1, coupon.code);
    bindText(ins, 2, coupon.kind);
    sqlite3_bind_int64(ins, 3, coupon.uses);
    sqlite3_bind_int64(ins, 4, coupon.usesLeft);
    sqlite3_bind_int64(ins, 5, coupon.expires);
    if (sqlite3_step(ins) != SQLITE_DONE) {
        // The extended code separates a taken primary key from other constraint failures, such as
        // NOT NULL, which keep SQLite's own message.
        const bool duplicate = sqlite3_extended_errcode(c.db) == SQLITE_CONSTRAINT_PRIMARYKEY;
        if (error) *error = duplicate ? "a coupon with this code exists already" : c.error();
        return false;
    }
    for (std::size_t i = 0; i < coupon.rewards.size(); ++i) {
        sqlite3_stmt* rew = c.statement(kInsertReward);
        if (!rew) break;
        bindText(rew, 1, coupon.code);
        // The position becomes idx, by which kRewards sorts, so the order of the rewards is kept.
        sqlite3_bind_int64(rew, 2, static_cast<int64_t>(i));
        sqlite3_bind_int(rew, 3, coupon.rewards[i].type);
        sqlite3_bind_int(rew, 4, coupon.rewards[i].num);
        if (sqlite3_step(rew) != SQLITE_DONE) {
            if (error) *error = c.error();
            return false;
        }
    }
    for (const CouponStore::Redeemed& r : coupon.redeemed) {
        sqlite3_stmt* note = c.statement(kNote);
        if (!note) break;
        bindText(note, 1, r.deviceId);
        bindText(note, 2, coupon.kind);
        bindText(note, 3, coupon.code);
        sqlite3_bind_int64(note, 4, r.at);
        if (sqlite3_step(note) != SQLITE_DONE) {
            // The key here is (dev_id, kind), so the clash is a second redemption by the same
            // device within one kind, not a repeated code.
            const bool duplicate = sqlite3_extended_errcode(c.db) == SQLITE_CONSTRAINT_PRIMARYKEY;
            if (error) *error = duplicate ? "a device redeemed two coupons of this kind" : c.error();
            return false;
        }
    }
    return true;
}

}  // namespace

// The pool's factory uses path_ and options_ through `this`; both are declared before pool_ and so
// are built before it and destroyed after it.
SqliteCouponStore::SqliteCouponStore(std::string path, const Options& options)
    : path_(std::move(path)),
      options_(options),
      pool_(options.poolSize, [this] { return connect(path_, options_.waitMs, nullptr); }) {}

SqliteCouponStore::~SqliteCouponStore() = default;

std::unique_ptr<CouponStore> SqliteCouponStore::open(const std::string& path, const Options& options,
                                                     std::string* error) {
    // The private constructor rules out make_unique. A store whose migration failed is destroyed
    // here and the caller gets null, with the path in front of the reason.
    std::unique_ptr<SqliteCouponStore> store(new SqliteCouponStore(path, options));
    std::string why;
    if (!store->migrate(&why)) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    return store;
}

bool SqliteCouponStore::migrate(std::string* error) {
    std::unique_ptr<Conn> c = connect(path_, options_.waitMs, error);
    if (!c) return false;
    // The journal mode is stored in the file, so later connections find it set. It comes before
    // the transaction, as SQLite cannot change to WAL inside one. With WAL, readers and a writer
    // do not block each other, which the first look in redeem() profits from.
    if (!c->exec("PRAGMA journal_mode=WAL", error)) return false;
    // The version as it stands; -1 while the file has no version table. A file that is current is only
    // read, so that a server starts even while another process holds the write lock.
    auto version = [&]() -> std::optional<int> {
        sqlite3_stmt* s = c->statement("SELECT count(*) FROM sqlite_schema WHERE name = 'schema_version'");
        if (!s || sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
        const bool exists = sqlite3_column_int(s, 0) > 0;
        // Ends the read that the statement holds open, so that it does not linger into the
        // transaction below.
        sqlite3_reset(s);
        if (!exists) return -1;
        s = c->statement("SELECT coalesce(max(version), 0) FROM schema_version");
        if (!s || sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
        const int v = sqlite3_column_int(s, 0);
        sqlite3_reset(s);
        return v;
    };
    std::optional<int> v = version();
    if (v && *v == kSchemaVersion) return true;
    Transaction tx(*c);
    // The version is read again under the write lock, because another process may have migrated
    // the file since the first look.
    if (!tx.begin() || !(v = version())) {
        if (error) *error = c->error();
        return false;
    }
    // Tables of a newer layout are left as they are; the transaction is rolled back on return.
    if (*v > kSchemaVersion) {
        if (error)
            *error = "its tables are of version " + std::to_string(*v) + ", made by a newer blib-server (this one knows " +
                     std::to_string(kSchemaVersion) + ")";
        return false;
    }
    if (!c->exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL) STRICT", error)) return false;
    // Without a version table v is -1, which max() lifts to 0, so that entry 0 runs; its IF NOT
    // EXISTS leaves tables that are already there alone. A file at version 1 would start at entry
    // 1.
    for (int at = std::max(*v, 0); at < kSchemaVersion; ++at) {
        if (!c->exec(kMigrations[at], error)) return false;
    }
    // Emptied before the insert, so that one row remains with the current version. Layout and
    // version commit together, so the file cannot claim a layout that it does not have.
    if (!c->exec("DELETE FROM schema_version", error)) return false;
    sqlite3_stmt* s = c->statement("INSERT INTO schema_version(version) VALUES(?)");
    if (!s) return false;
    sqlite3_bind_int(s, 1, kSchemaVersion);
    if (sqlite3_step(s) != SQLITE_DONE) {
        if (error) *error = c->error();
        return false;
    }
    sqlite3_reset(s);
    if (!tx.commit()) {
        if (error) *error = c->error();
        return false;
    }
    return true;
}

bool SqliteCouponStore::add(const Coupon& coupon, std::string* error) {
    // Works on a copy: a new coupon begins with all its uses and no redemptions, whatever the
    // caller set. importAll() takes both as they come.
    Coupon fresh = coupon;
    fresh.usesLeft = fresh.uses;
    fresh.redeemed.clear();
    return importAll({fresh}, error);
}

bool SqliteCouponStore::importAll(const std::vector<Coupon>& coupons, std::string* error) {
    // Validation of the whole list comes before the connection and the write lock, so a bad entry
    // costs other writers no waiting.
    for (const Coupon& c : coupons) {
        if (auto why = validate(c)) {
            if (error) *error = *why;
            return false;
        }
    }
    auto c = pool_.borrow(options_.waitMs);
    if (!c) {
        if (error) *error = "the database is busy or cannot be opened";
        return false;
    }
    // Declared after `c`, and so destroyed before it: a rollback still finds the connection
    // borrowed. An early return from the loop below undoes the coupons already inserted.
    Transaction tx(*c);
    if (!tx.begin()) {
        if (error) *error = c->error();
        return false;
    }
    for (const Coupon& coupon : coupons) {
        if (!insertCoupon(*c, coupon, error)) return false;
    }
    if (!tx.commit()) {
        if (error) *error = c->error();
        return false;
    }
    return true;
}

bool SqliteCouponStore::list(std::vector<Coupon>& out, bool withRedemptions, std::string* error) {
    auto c = pool_.borrow(options_.waitMs);
    if (!c) {
        if (error) *error = "the database is busy or cannot be opened";
        return false;
    }
    // One read transaction, so that an export is one consistent picture.
    if (!c->exec("BEGIN", error)) return false;
    sqlite3_stmt* s = c->statement(kListCoupons);
    bool ok = s != nullptr;
    int rc = SQLITE_ERROR;
    while (ok && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        Coupon coupon;
        coupon.code = columnText(s, 0);
        coupon.kind = columnText(s, 1);
        coupon.uses = sqlite3_column_int64(s, 2);
        coupon.usesLeft = sqlite3_column_int64(s, 3);
        coupon.expires = sqlite3_column_int64(s, 4);
        out.push_back(std::move(coupon));
    }
    ok = ok && rc == SQLITE_DONE;
    // Runs after the first statement is finished and fills in rewards and redemptions coupon by
    // coupon. It walks all of `out`, so the caller passes an empty vector; entries already there
    // would be read again too.
    for (std::size_t i = 0; ok && i < out.size(); ++i) {
        ok = readRewards(*c, out[i].code, out[i].rewards) &&
             (!withRedemptions || readRedeemed(*c, out[i].code, out[i].redeemed));
    }
    // The message is taken before COMMIT, which would replace the connection's last error.
    if (!ok && error) *error = c->error();
    // Runs after a failed read as well, so that the connection does not go back with its
    // transaction still open.
    c->exec("COMMIT");
    return ok;
}

std::optional<CouponStore::Redemption> SqliteCouponStore::redeem(const std::string& deviceId, const std::string& code,
                                                                 int64_t now) {
    Redemption verdict;
    // No stored code is longer or holds a zero byte, so there is nothing to look up.
    if (code.size() > kMaxCodeBytes || code.find('\0') != std::string::npos) return verdict;

    auto c = pool_.borrow(options_.waitMs);
    if (!c) return std::nullopt;

    // The verdict as the file says now; true when the code may be claimed. Refusals need no write lock,
    // so that requests for a used-up code do not queue behind the writers.
    std::string kind;
    auto look = [&]() -> std::optional<bool> {
        // Returns nullopt when the database failed and false when the verdict is final. It runs
        // twice, without and then with the write lock, and so sets `kind` and clears the rewards
        // each time.
        sqlite3_stmt* find = c->statement(kFindCoupon);
        if (!find) return std::nullopt;
        bindText(find, 1, code);
        bindText(find, 2, deviceId);
        const int rc = sqlite3_step(find);
        if (rc == SQLITE_DONE) {
            verdict.state = NO_SUCH_CODE;
            return false;
        }
        if (rc != SQLITE_ROW) return std::nullopt;
        kind = columnText(find, 0);
        const int64_t usesLeft = sqlite3_column_int64(find, 1);
        const int64_t expires = sqlite3_column_int64(find, 2);
        const bool redeemedKind = sqlite3_column_type(find, 3) != SQLITE_NULL;
        const bool redeemedThis = redeemedKind && columnText(find, 3) == code;
        sqlite3_reset(find);
        verdict.rewards.clear();
        // A code that this device already redeemed comes first: a repeated request is accepted
        // again with the same rewards and spends no use, even after the coupon expired or ran out.
        if (redeemedThis) {
            if (!readRewards(*c, code, verdict.rewards)) return std::nullopt;
            verdict.state = ACCEPTED;
        } else if (expires != 0 && now >= expires) {
            verdict.state = EXPIRED;
        } else if (usesLeft <= 0) {
            verdict.state = USED_UP;
        } else if (redeemedKind) {
            verdict.state = SAME_KIND;
        } else {
            return true;
        }
        return false;
    };
    std::optional<bool> claimable = look();
    if (!claimable) return std::nullopt;
    if (!*claimable) return verdict;

    // Writers of this process take turns here, where waiting costs nothing; SQLite's own busy wait (which
    // sleeps and polls) is left for writers of other processes.
    std::unique_lock<std::timed_mutex> turn(writer_, std::defer_lock);
    // Giving up after waitMs returns no verdict rather than a refusal. `turn` is declared before
    // `tx`, so the transaction ends before the next writer of this process gets its turn.
    if (!turn.try_lock_for(std::chrono::milliseconds(options_.waitMs))) return std::nullopt;
    Transaction tx(*c);
    // IMMEDIATE takes the write lock before the second look, so two redemptions can never both see the
    // last use left.
    if (!tx.begin()) return std::nullopt;
    claimable = look();
    if (!claimable) return std::nullopt;
    if (!*claimable) return verdict;

    sqlite3_stmt* use = c->statement(kUse);
    if (!use) return std::nullopt;
    bindText(use, 1, code);
    // The second look saw a use left and the write lock keeps others out, so exactly one row
    // should change. Anything else ends without a verdict, and `tx` rolls back.
    if (sqlite3_step(use) != SQLITE_DONE || sqlite3_changes(c->db) != 1) return std::nullopt;
    sqlite3_stmt* note = c->statement(kNote);
    if (!note) return std::nullopt;
    bindText(note, 1, deviceId);
    // `kind` comes from the second look. Together with the device id it forms the key that allows
    // a device one coupon of each kind.
    bindText(note, 2, kind);
    bindText(note, 3, code);
    sqlite3_bind_int64(note, 4, now);
    if (sqlite3_step(note) != SQLITE_DONE) return std::nullopt;
    // Read before the commit, so that a failure here still gives the use back. ACCEPTED is set
    // only once the commit has succeeded.
    if (!readRewards(*c, code, verdict.rewards)) return std::nullopt;
    if (!tx.commit()) return std::nullopt;
    verdict.state = ACCEPTED;
    return verdict;
}

bool SqliteCouponStore::ready() {
    auto c = pool_.borrow(options_.waitMs);
    if (!c) return false;
    sqlite3_stmt* s = c->statement("SELECT count(*) FROM schema_version");
    // A row from schema_version shows that the file can be read and has been migrated. The reset
    // ends that read before the connection goes back to the pool.
    const bool ok = s && sqlite3_step(s) == SQLITE_ROW;
    if (s) sqlite3_reset(s);
    return ok;
}

}  // namespace blib::server
