#include "server/CouponStore.h"

#include <sqlite3.h>

#include <memory>

namespace blib::server {
namespace {

using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Stmt = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

constexpr int kBusyTimeoutMs = 10000;

const char* const kSchema = R"sql(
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
)sql";

Db openDb(const std::string& path, std::string* error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw, sqlite3_close);
    if (rc != SQLITE_OK) {
        if (error) *error = path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return Db(nullptr, sqlite3_close);
    }
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_exec(raw, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    return db;
}

bool exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    return Stmt(s, sqlite3_finalize);
}

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

bool readRewards(sqlite3* db, const std::string& code, std::vector<CouponStore::Reward>& out) {
    Stmt s = prepare(db, "SELECT type, num FROM coupon_reward WHERE code=? ORDER BY idx");
    if (!s) return false;
    bindText(s.get(), 1, code);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        out.push_back({sqlite3_column_int(s.get(), 0), sqlite3_column_int(s.get(), 1)});
    return rc == SQLITE_DONE;
}

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    ~Transaction() {
        if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool begin(const char* sql) { return open_ = exec(db_, sql, nullptr); }
    bool commit() {
        if (!exec(db_, "COMMIT", nullptr)) return false;  // the destructor rolls back
        open_ = false;
        return true;
    }

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace

CouponStore::CouponStore(std::string path) : path_(std::move(path)) {}

bool CouponStore::open(std::string* error) {
    Db db = openDb(path_, error);
    if (!db) return false;
    return exec(db.get(), "PRAGMA journal_mode=WAL", error) && exec(db.get(), kSchema, error);
}

std::optional<std::string> CouponStore::validate(const Coupon& c) {
    if (c.code.empty() || c.code.size() > kMaxCodeBytes)
        return "the code must have 1 to " + std::to_string(kMaxCodeBytes) + " bytes";
    if (c.code.find('\0') != std::string::npos) return "the code must not contain a zero byte";
    if (c.kind.empty() || c.kind.size() > kMaxKindBytes)
        return "the kind must have 1 to " + std::to_string(kMaxKindBytes) + " bytes";
    if (c.uses < 1 || c.uses > kMaxUses) return "--uses must be 1 to " + std::to_string(kMaxUses);
    if (c.expires < 0) return "--expires must be a time in seconds since the epoch (0 = never)";
    if (c.rewards.empty() || c.rewards.size() > kMaxRewards)
        return "give 1 to " + std::to_string(kMaxRewards) + " rewards";
    for (const Reward& r : c.rewards) {
        if (r.type < 1 || r.type > 8) return "a reward type is 1..6 (items), 7 (lives) or 8 (coins)";
        if (r.num < 1 || r.num > kMaxRewardNum)
            return "a reward amount must be 1 to " + std::to_string(kMaxRewardNum);
    }
    return std::nullopt;
}

bool CouponStore::add(const Coupon& c, std::string* error) {
    if (auto why = validate(c)) {
        if (error) *error = *why;
        return false;
    }
    Db db = openDb(path_, error);
    if (!db) return false;
    Transaction tx(db.get());
    if (!tx.begin("BEGIN IMMEDIATE")) {
        if (error) *error = sqlite3_errmsg(db.get());
        return false;
    }
    Stmt ins = prepare(db.get(), "INSERT INTO coupon(code, kind, uses, uses_left, expires) VALUES(?,?,?,?,?)");
    if (!ins) {
        if (error) *error = sqlite3_errmsg(db.get());
        return false;
    }
    bindText(ins.get(), 1, c.code);
    bindText(ins.get(), 2, c.kind);
    sqlite3_bind_int64(ins.get(), 3, c.uses);
    sqlite3_bind_int64(ins.get(), 4, c.uses);
    sqlite3_bind_int64(ins.get(), 5, c.expires);
    if (sqlite3_step(ins.get()) != SQLITE_DONE) {
        const bool duplicate = sqlite3_extended_errcode(db.get()) == SQLITE_CONSTRAINT_PRIMARYKEY;
        if (error) *error = duplicate ? "a coupon with this code exists already" : sqlite3_errmsg(db.get());
        return false;
    }
    Stmt rew = prepare(db.get(), "INSERT INTO coupon_reward(code, idx, type, num) VALUES(?,?,?,?)");
    for (std::size_t i = 0; i < c.rewards.size(); ++i) {
        sqlite3_reset(rew.get());
        bindText(rew.get(), 1, c.code);
        sqlite3_bind_int64(rew.get(), 2, static_cast<int64_t>(i));
        sqlite3_bind_int(rew.get(), 3, c.rewards[i].type);
        sqlite3_bind_int(rew.get(), 4, c.rewards[i].num);
        if (sqlite3_step(rew.get()) != SQLITE_DONE) {
            if (error) *error = sqlite3_errmsg(db.get());
            return false;
        }
    }
    if (!tx.commit()) {
        if (error) *error = sqlite3_errmsg(db.get());
        return false;
    }
    return true;
}

bool CouponStore::list(std::vector<Coupon>& out, std::string* error) {
    Db db = openDb(path_, error);
    if (!db) return false;
    Stmt s = prepare(db.get(), "SELECT code, kind, uses, uses_left, expires FROM coupon ORDER BY code");
    if (!s) {
        if (error) *error = sqlite3_errmsg(db.get());
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Coupon c;
        c.code = columnText(s.get(), 0);
        c.kind = columnText(s.get(), 1);
        c.uses = sqlite3_column_int64(s.get(), 2);
        c.usesLeft = sqlite3_column_int64(s.get(), 3);
        c.expires = sqlite3_column_int64(s.get(), 4);
        if (!readRewards(db.get(), c.code, c.rewards)) rc = SQLITE_ERROR;
        out.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = sqlite3_errmsg(db.get());
        return false;
    }
    return true;
}

std::optional<CouponStore::Redemption> CouponStore::redeem(const std::string& deviceId, const std::string& code,
                                                           int64_t now) {
    Redemption verdict;
    // No stored code is longer, so there is nothing to look up.
    if (code.size() > kMaxCodeBytes) return verdict;

    Db db = openDb(path_, nullptr);
    if (!db) return std::nullopt;
    Transaction tx(db.get());
    // IMMEDIATE takes the write lock before the first read, so two redemptions can never both see the
    // last use left.
    if (!tx.begin("BEGIN IMMEDIATE")) return std::nullopt;

    Stmt find = prepare(db.get(), "SELECT kind, uses_left, expires FROM coupon WHERE code=?");
    if (!find) return std::nullopt;
    bindText(find.get(), 1, code);
    int rc = sqlite3_step(find.get());
    if (rc == SQLITE_DONE) return verdict;
    if (rc != SQLITE_ROW) return std::nullopt;
    const std::string kind = columnText(find.get(), 0);
    const int64_t usesLeft = sqlite3_column_int64(find.get(), 1);
    const int64_t expires = sqlite3_column_int64(find.get(), 2);

    if (expires != 0 && now >= expires) {
        verdict.state = EXPIRED;
        return verdict;
    }
    if (usesLeft <= 0) {
        verdict.state = USED_UP;
        return verdict;
    }
    Stmt seen = prepare(db.get(), "SELECT 1 FROM redemption WHERE dev_id=? AND kind=?");
    if (!seen) return std::nullopt;
    bindText(seen.get(), 1, deviceId);
    bindText(seen.get(), 2, kind);
    rc = sqlite3_step(seen.get());
    if (rc == SQLITE_ROW) {
        verdict.state = SAME_KIND;
        return verdict;
    }
    if (rc != SQLITE_DONE) return std::nullopt;

    Stmt use = prepare(db.get(), "UPDATE coupon SET uses_left = uses_left - 1 WHERE code=? AND uses_left > 0");
    Stmt note = prepare(db.get(), "INSERT INTO redemption(dev_id, kind, code, at) VALUES(?,?,?,?)");
    if (!use || !note) return std::nullopt;
    bindText(use.get(), 1, code);
    if (sqlite3_step(use.get()) != SQLITE_DONE || sqlite3_changes(db.get()) != 1) return std::nullopt;
    bindText(note.get(), 1, deviceId);
    bindText(note.get(), 2, kind);
    bindText(note.get(), 3, code);
    sqlite3_bind_int64(note.get(), 4, now);
    if (sqlite3_step(note.get()) != SQLITE_DONE) return std::nullopt;
    if (!readRewards(db.get(), code, verdict.rewards)) return std::nullopt;
    find.reset();
    seen.reset();
    use.reset();
    note.reset();
    if (!tx.commit()) return std::nullopt;
    verdict.state = ACCEPTED;
    return verdict;
}

}  // namespace blib::server
