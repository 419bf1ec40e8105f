/*
 * Keeps coupons, their rewards and their redemptions in PostgreSQL through libpq. open() hands out
 * a store once migrate() has brought the tables up to date on a connection of its own; the
 * operations after that borrow from pool_, whose connections come from connect() with their time
 * limits already set. add() and importAll() write inside one Transaction, which rolls back on an
 * early return. redeem() looks first, claims through the database function blib_claim, and looks
 * again when the claim was refused. Codes, kinds and device ids travel as query parameters, not as
 * part of the SQL text.
 */
#include "server/PgCouponStore.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <map>

namespace blib::server {
namespace {

// Entry i makes version i + 1 (the same tables as the SQLite store, bytea where SQLite keeps TEXT bytes).
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE coupon(
  code BYTEA PRIMARY KEY,
  kind BYTEA NOT NULL,
  uses BIGINT NOT NULL,
  uses_left BIGINT NOT NULL,
  expires BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE coupon_reward(
  code BYTEA NOT NULL REFERENCES coupon(code),
  idx INTEGER NOT NULL,
  type INTEGER NOT NULL,
  num INTEGER NOT NULL,
  PRIMARY KEY(code, idx)
);
CREATE TABLE redemption(
  dev_id BYTEA NOT NULL,
  kind BYTEA NOT NULL,
  code BYTEA NOT NULL,
  at BIGINT NOT NULL,
  PRIMARY KEY(dev_id, kind)
);
-- One redemption as one statement, so that the coupon's row is locked only from its UPDATE to the commit
-- and never across a round trip to a server. 0 claimed; 1 no use left; 2 this device holds a coupon of
-- the kind (this one or another); 3 no such code.
CREATE FUNCTION blib_claim(p_code BYTEA, p_dev BYTEA, p_at BIGINT) RETURNS INTEGER LANGUAGE plpgsql AS $$
DECLARE
  k BYTEA;
BEGIN
  SELECT kind INTO k FROM coupon WHERE code = p_code;
  IF NOT FOUND THEN
    RETURN 3;
  END IF;
  BEGIN
    INSERT INTO redemption(dev_id, kind, code, at) VALUES (p_dev, k, p_code, p_at) ON CONFLICT DO NOTHING;
    IF NOT FOUND THEN
      RETURN 2;
    END IF;
    UPDATE coupon SET uses_left = uses_left - 1 WHERE code = p_code AND uses_left > 0;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'no use left' USING ERRCODE = 'BL001';  -- takes the INSERT back
    END IF;
    RETURN 0;
  EXCEPTION WHEN SQLSTATE 'BL001' THEN
    RETURN 1;
  END;
END
$$;
)sql",
};
// Raising kSchemaVersion without adding a migration, or the reverse, stops the build; migrate()
// relies on the match when it indexes this table by version.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == CouponStore::kSchemaVersion);

// Any number that is ours alone: instances starting together migrate one after the other.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(1651272034)";

// Result columns, read by position in redeem(): 0 uses left, 1 expiry, 2 whether the device holds
// a coupon of this kind, 3 whether it is this very code, 4 the rewards as "type:num" pairs. The
// key (dev_id, kind) lets the join match at most one redemption, so a known code gives exactly one
// row. The coalesce turns the NULL of a missing redemption into false.
const char* const kFindCoupon =
    "SELECT c.uses_left, c.expires, r.code IS NOT NULL, coalesce(r.code = $1::bytea, false), "
    "(SELECT string_agg(w.type || ':' || w.num, ',' ORDER BY w.idx) FROM coupon_reward w WHERE w.code = c.code) "
    "FROM coupon c LEFT JOIN redemption r ON r.dev_id = $2::bytea AND r.kind = c.kind WHERE c.code = $1::bytea";
const char* const kClaim = "SELECT blib_claim($1::bytea, $2::bytea, $3::bigint)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Query parameters: byte strings go in binary (bytea takes them as they are), numbers as text.
class Params final {
public:
    // Format 1 marks the value as binary, so it needs no escaping and may hold zero bytes; its
    // length is passed beside it.
    Params& bytes(const std::string& v) {
        values_.push_back(v);
        formats_.push_back(1);
        return *this;
    }
    Params& number(int64_t v) {
        values_.push_back(std::to_string(v));
        formats_.push_back(0);
        return *this;
    }
    int count() const { return static_cast<int>(values_.size()); }
    // The pointers lead into values_, so they are taken after the last parameter has been added: a
    // later push_back could move the strings. An empty string still gives a non-null pointer,
    // which libpq sends as an empty value and not as NULL.
    std::vector<const char*> pointers() const {
        std::vector<const char*> p;
        for (const auto& v : values_) p.push_back(v.data());
        return p;
    }
    std::vector<int> lengths() const {
        std::vector<int> l;
        for (const auto& v : values_) l.push_back(static_cast<int>(v.size()));
        return l;
    }
    const int* formats() const { return formats_.data(); }

private:
    std::vector<std::string> values_;
    std::vector<int> formats_;
};

// Commands without rows report COMMAND_OK and queries TUPLES_OK, even with zero rows. A null
// result, which libpq returns when it is out of memory, counts as a fatal error and so as a
// failure here.
bool succeeded(const Result& r) {
    const ExecStatusType s = PQresultStatus(r.get());
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

std::string trimmed(const char* message) {
    std::string m = message ? message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

// Works on results in text form. A NULL column reads as an empty string in libpq, and from_chars
// leaves v alone when it finds no number, so both give 0.
int64_t integer(const PGresult* r, int row, int col) {
    const char* s = PQgetvalue(r, row, col);
    int64_t v = 0;
    std::from_chars(s, s + std::strlen(s), v);
    return v;
}

bool boolean(const PGresult* r, int row, int col) { return PQgetvalue(r, row, col)[0] == 't'; }

// A bytea column in text form ("\x6162") back to its bytes.
std::string bytes(const PGresult* r, int row, int col) {
    // libpq allocates the decoded buffer, so it is copied out and then given back with PQfreemem.
    // The length comes from n, since the bytes may contain zeros.
    std::size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, col)), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<const char*>(raw), n);
    PQfreemem(raw);
    return out;
}

// "8:100,3:2" as string_agg made it.
std::vector<CouponStore::Reward> rewardList(const char* text) {
    std::vector<CouponStore::Reward> out;
    const char* p = text;
    const char* end = text + std::strlen(text);
    // For "8:100,3:2" the first round reads 8, steps over the colon, reads 100 and moves p past
    // the comma; the second reads 3 and 2 and ends at the end of the text. A coupon without
    // rewards arrives as an empty string and gives an empty list. A malformed pair ends the loop
    // and keeps the pairs before it.
    while (p < end) {
        CouponStore::Reward r;
        auto a = std::from_chars(p, end, r.type);
        if (a.ec != std::errc() || a.ptr == end || *a.ptr != ':') break;
        auto b = std::from_chars(a.ptr + 1, end, r.num);
        if (b.ec != std::errc()) break;
        out.push_back(r);
        p = b.ptr < end ? b.ptr + 1 : end;
    }
    return out;
}

// Takes the place of libpq's default notice processor, which prints to stderr; CREATE TABLE IF NOT
// EXISTS, for one, raises a notice when the table is there.
void quiet(void*, const char*) {}

}  // namespace

// Owns one PGconn and closes it when destroyed; PQfinish accepts the null pointer of a connection
// that was never made.
struct PgCouponStore::Conn {
    PGconn* pg = nullptr;
    ~Conn() { PQfinish(pg); }

    std::string error() const { return trimmed(PQerrorMessage(pg)); }
    bool broken() const { return PQstatus(pg) != CONNECTION_OK; }

    // Runs one statement and waits for its result. The final 0 asks for results as text, which
    // integer(), boolean() and bytes() count on. The extended protocol used here takes a single
    // command per call; strings with several go through script().
    Result run(const char* sql, const Params& p = Params()) {
        const auto values = p.pointers();
        const auto lengths = p.lengths();
        return Result(PQexecParams(pg, sql, p.count(), nullptr, values.data(), lengths.data(), p.formats(), 0),
                      PQclear);
    }
    // Statements without parameters, several in one string.
    bool script(const char* sql, std::string* error = nullptr) {
        // PQexec stops at the first statement that fails and returns that error, so a success
        // means that the whole string ran.
        Result r(PQexec(pg, sql), PQclear);
        if (succeeded(r)) return true;
        if (error) *error = trimmed(PQresultErrorMessage(r.get()));
        return false;
    }
};

namespace {

using Conn = PgCouponStore::Conn;

std::unique_ptr<Conn> connect(const std::string& url, const CouponStore::Options& o, std::string* error) {
    // Keywords before "dbname" are defaults that the URL's own parameters override.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "blib-server", url.c_str(), nullptr};
    auto conn = std::make_unique<Conn>();
    // The last argument makes libpq expand "dbname" as a connection string, which is how a whole
    // URL can be given there.
    conn->pg = PQconnectdbParams(keys, values, 1);
    if (!conn->pg || conn->broken()) {
        if (error) *error = conn->pg ? conn->error() : "out of memory";
        return nullptr;
    }
    PQsetNoticeProcessor(conn->pg, quiet, nullptr);
    // A request stuck behind a lock gives up in time for the server to answer 503 within the game's 5 s.
    const std::string limits = "SET lock_timeout = " + std::to_string(o.waitMs) +
                               "; SET statement_timeout = " + std::to_string(2 * o.waitMs);
    // lock_timeout ends the wait for a lock, statement_timeout the whole statement: with waitMs at
    // 1000 they are 1000 and 2000 ms. They are session settings, so they hold for as long as the
    // connection lives. Without them a connection is not handed out.
    if (!conn->script(limits.c_str(), error)) return nullptr;
    return conn;
}

// Rolls back unless committed.
class Transaction final {
public:
    explicit Transaction(Conn& c) : c_(c) {}
    ~Transaction() {
        // Covers every early return between begin() and commit(). The object must be declared
        // after the connection it uses, so that it is destroyed first and can still send the
        // ROLLBACK.
        if (open_) c_.script("ROLLBACK");
    }
    bool begin(const char* sql = "BEGIN") { return open_ = c_.script(sql); }
    // A COMMIT that fails has rolled back too.
    bool commit(std::string* error = nullptr) {
        open_ = false;
        return c_.script("COMMIT", error);
    }
    void rollback() {
        if (open_) c_.script("ROLLBACK");
        open_ = false;
    }

private:
    Conn& c_;
    bool open_ = false;
};

// Writes the coupon before its rewards, because coupon_reward refers to it by foreign key. It
// opens no transaction itself: after a failure the caller must roll back, or the rows already
// written would count.
bool insertCoupon(Conn& c, const CouponStore::Coupon& coupon, std::string* error) {
    Result r = c.run("INSERT INTO coupon(code, kind, uses, uses_left, expires) "
                     "VALUES($1::bytea, $2::bytea, $3::bigint, $4::bigint, $5::bigint)",
                     Params().bytes(coupon.code).bytes(coupon.kind).number(coupon.uses).number(coupon.usesLeft).number(
                         coupon.expires));
    if (!succeeded(r)) {
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        // 23505 is PostgreSQL's SQLSTATE for a unique violation. The code is the one unique key of
        // this table, so it can only mean that the code is taken.
        const bool duplicate = state && std::strcmp(state, "23505") == 0;
        if (error) *error = duplicate ? "a coupon with this code exists already" : trimmed(PQresultErrorMessage(r.get()));
        return false;
    }
    // The position in the list is stored as idx, and reads order by it, so rewards come back in
    // the order in which they were given.
    for (std::size_t i = 0; i < coupon.rewards.size(); ++i) {
        Result w = c.run("INSERT INTO coupon_reward(code, idx, type, num) VALUES($1::bytea, $2::int, $3::int, $4::int)",
                         Params()
                             .bytes(coupon.code)
                             .number(static_cast<int64_t>(i))
                             .number(coupon.rewards[i].type)
                             .number(coupon.rewards[i].num));
        if (!succeeded(w)) {
            if (error) *error = trimmed(PQresultErrorMessage(w.get()));
            return false;
        }
    }
    for (const CouponStore::Redeemed& d : coupon.redeemed) {
        Result n = c.run("INSERT INTO redemption(dev_id, kind, code, at) VALUES($1::bytea, $2::bytea, $3::bytea, $4::bigint)",
                         Params().bytes(d.deviceId).bytes(coupon.kind).bytes(coupon.code).number(d.at));
        if (!succeeded(n)) {
            const char* state = PQresultErrorField(n.get(), PG_DIAG_SQLSTATE);
            // Here the unique key is (dev_id, kind): the clash may be with a coupon earlier in the
            // same import or with a row already in the table.
            const bool duplicate = state && std::strcmp(state, "23505") == 0;
            if (error)
                *error = duplicate ? "a device redeemed two coupons of this kind" : trimmed(PQresultErrorMessage(n.get()));
            return false;
        }
    }
    return true;
}

}  // namespace

// The factory reads url_ and options_ through `this` whenever the pool needs a connection. Both
// are declared before pool_, so they exist before it and outlive it.
PgCouponStore::PgCouponStore(std::string url, const Options& options)
    : url_(std::move(url)),
      options_(options),
      pool_(options.poolSize, [this] { return connect(url_, options_, nullptr); }) {}

PgCouponStore::~PgCouponStore() = default;

std::unique_ptr<CouponStore> PgCouponStore::open(const std::string& url, const Options& options, std::string* error) {
    // The constructor is private, so make_unique cannot be used. The store leaves this function
    // only after migrate() succeeded; the other methods can therefore take the tables for granted.
    std::unique_ptr<PgCouponStore> store(new PgCouponStore(url, options));
    std::string why;
    if (!store->migrate(&why)) {
        if (error) *error = shown(url) + ": " + why;
        return nullptr;
    }
    return store;
}

bool PgCouponStore::migrate(std::string* error) {
    std::unique_ptr<Conn> c = connect(url_, options_, error);
    if (!c) return false;
    Transaction tx(*c);
    if (!tx.begin()) {
        if (error) *error = c->error();
        return false;
    }
    // The lock comes before anything is created or read, so a second instance waits here and then
    // sees the version that the first one committed. It belongs to the transaction and is released
    // by commit or rollback.
    if (!c->script(kMigrationLock, error) ||
        !c->script("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)", error))
        return false;
    Result v = c->run("SELECT coalesce(max(version), 0) FROM schema_version");
    if (!succeeded(v)) {
        if (error) *error = trimmed(PQresultErrorMessage(v.get()));
        return false;
    }
    int version = static_cast<int>(integer(v.get(), 0, 0));
    if (version > kSchemaVersion) {
        if (error)
            *error = "its tables are of version " + std::to_string(version) + ", made by a newer blib-server (this one knows " +
                     std::to_string(kSchemaVersion) + ")";
        return false;
    }
    // kMigrations[v] leads from version v to v + 1: an empty database reads as 0 and starts with
    // entry 0, a current one skips the loop. PostgreSQL rolls back DDL too, so a script that fails
    // halfway leaves no tables behind.
    for (; version < kSchemaVersion; ++version) {
        if (!c->script(kMigrations[version], error)) return false;
    }
    // The table is emptied first so that it holds one row, the current version.
    Result w = c->run("DELETE FROM schema_version; ");
    Result s = c->run("INSERT INTO schema_version(version) VALUES($1::int)", Params().number(kSchemaVersion));
    if (!succeeded(w) || !succeeded(s)) {
        if (error) *error = c->error();
        return false;
    }
    return tx.commit(error);
}

bool PgCouponStore::add(const Coupon& coupon, std::string* error) {
    // A new coupon starts with all its uses left and no redemptions, whatever the caller filled
    // in; importAll() keeps both as given.
    Coupon fresh = coupon;
    fresh.usesLeft = fresh.uses;
    fresh.redeemed.clear();
    return importAll({fresh}, error);
}

bool PgCouponStore::importAll(const std::vector<Coupon>& coupons, std::string* error) {
    // All coupons are checked before a connection is borrowed, so one bad entry refuses the whole
    // list without touching the database.
    for (const Coupon& c : coupons) {
        if (auto why = validate(c)) {
            if (error) *error = *why;
            return false;
        }
    }
    auto c = pool_.borrow(options_.waitMs);
    if (!c) {
        if (error) *error = "the database cannot be reached";
        return false;
    }
    Transaction tx(*c);
    if (!tx.begin()) {
        if (error) *error = c->error();
        return false;
    }
    // One transaction for the whole list: it is stored completely or not at all.
    for (const Coupon& coupon : coupons) {
        if (!insertCoupon(*c, coupon, error)) return false;
    }
    return tx.commit(error);
}

bool PgCouponStore::list(std::vector<Coupon>& out, bool withRedemptions, std::string* error) {
    auto c = pool_.borrow(options_.waitMs);
    if (!c) {
        if (error) *error = "the database cannot be reached";
        return false;
    }
    // One snapshot for the three reads, so that an export is one consistent picture.
    Transaction tx(*c);
    if (!tx.begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) {
        if (error) *error = c->error();
        return false;
    }
    Result cs = c->run("SELECT code, kind, uses, uses_left, expires FROM coupon ORDER BY code");
    Result rs = c->run("SELECT code, type, num FROM coupon_reward ORDER BY code, idx");
    // Without redemptions a query that yields no rows stands in, so that the check and the loops
    // below need no special case.
    Result ds = withRedemptions ? c->run("SELECT code, dev_id, at FROM redemption ORDER BY at, dev_id")
                                : c->run("SELECT NULL WHERE false");
    // Nothing is added to `out` until all three reads have succeeded.
    for (const Result* r : {&cs, &rs, &ds}) {
        if (!succeeded(*r)) {
            if (error) *error = trimmed(PQresultErrorMessage(r->get()));
            return false;
        }
    }
    std::map<std::string, std::size_t> byCode;
    for (int i = 0; i < PQntuples(cs.get()); ++i) {
        Coupon coupon;
        coupon.code = bytes(cs.get(), i, 0);
        coupon.kind = bytes(cs.get(), i, 1);
        coupon.uses = integer(cs.get(), i, 2);
        coupon.usesLeft = integer(cs.get(), i, 3);
        coupon.expires = integer(cs.get(), i, 4);
        // The index in `out`, not a pointer, since push_back may move the elements. Counting from
        // out.size() also keeps entries that the caller already had apart from these.
        byCode[coupon.code] = out.size();
        out.push_back(std::move(coupon));
    }
    for (int i = 0; i < PQntuples(rs.get()); ++i) {
        auto it = byCode.find(bytes(rs.get(), i, 0));
        if (it != byCode.end())
            out[it->second].rewards.push_back(
                {static_cast<int>(integer(rs.get(), i, 1)), static_cast<int>(integer(rs.get(), i, 2))});
    }
    for (int i = 0; i < PQntuples(ds.get()); ++i) {
        // redemption has no foreign key to coupon, so a row may name a code that is not in the
        // map; such a row is skipped.
        auto it = byCode.find(bytes(ds.get(), i, 0));
        if (it != byCode.end()) out[it->second].redeemed.push_back({bytes(ds.get(), i, 1), integer(ds.get(), i, 2)});
    }
    return tx.commit(error);
}

std::optional<CouponStore::Redemption> PgCouponStore::redeem(const std::string& deviceId, const std::string& code,
                                                             int64_t now) {
    Redemption verdict;
    if (code.size() > kMaxCodeBytes || code.find('\0') != std::string::npos) return verdict;
    auto c = pool_.borrow(options_.waitMs);
    if (!c) return std::nullopt;

    // What the coupon and this device's redemption of its kind say now; the claim below re-checks.
    auto look = [&]() -> std::optional<bool> {
        // Sets the verdict and returns false when it is final, true when a claim is worth trying,
        // nullopt when the query failed. An unknown code leaves verdict.state as it was.
        Result r = c->run(kFindCoupon, Params().bytes(code).bytes(deviceId));
        if (!succeeded(r)) return std::nullopt;
        if (PQntuples(r.get()) == 0) return false;
        const bool redeemedKind = boolean(r.get(), 0, 2);
        // Checked before expiry and uses, so that a device repeating a successful request gets its
        // rewards again, even if the coupon has expired or run out since.
        if (boolean(r.get(), 0, 3)) {
            verdict.state = ACCEPTED;
            verdict.rewards = rewardList(PQgetvalue(r.get(), 0, 4));
        } else if (const int64_t expires = integer(r.get(), 0, 1); expires != 0 && now >= expires) {
            verdict.state = EXPIRED;
        } else if (integer(r.get(), 0, 0) <= 0) {
            verdict.state = USED_UP;
        } else if (redeemedKind) {
            verdict.state = SAME_KIND;
        } else {
            verdict.rewards = rewardList(PQgetvalue(r.get(), 0, 4));
            return true;  // worth claiming
        }
        return false;
    };
    auto failed = [&]() -> std::optional<Redemption> {
        // A statement that failed, say on a lock timeout, leaves the connection usable; it is
        // discarded only when the connection itself is lost. The nullopt tells the caller that
        // there is no verdict, as opposed to a refusal.
        if (c->broken()) c.discard();
        return std::nullopt;
    };

    const std::optional<bool> claimable = look();
    if (!claimable) return failed();
    if (!*claimable) return verdict;

    // The statement runs outside an explicit transaction, so it commits by itself and the row lock
    // is gone when the answer arrives. With one use left and two devices past look(), one gets 0;
    // the other waits for the row, finds no use left and gets 1.
    Result claim = c->run(kClaim, Params().bytes(code).bytes(deviceId).number(now));
    if (!succeeded(claim)) return failed();
    const int64_t got = integer(claim.get(), 0, 0);
    if (got == 0) {
        verdict.state = ACCEPTED;
        return verdict;
    }
    // Another request got there first: of this device (this code, a repeat, or another of its kind),
    // or of another device taking the last use. The verdict is what the database says now.
    verdict.rewards.clear();
    const std::optional<bool> again = look();
    if (!again) return failed();
    // The second look found the coupon claimable after all, because the data changed once more.
    // The claim is not repeated; its own answer decides, and the rewards that look() filled in are
    // dropped since nothing was granted.
    if (*again) {
        verdict.state = got == 1 ? USED_UP : got == 2 ? SAME_KIND : NO_SUCH_CODE;
        verdict.rewards.clear();
    }
    return verdict;
}

bool PgCouponStore::ready() {
    auto c = pool_.borrow(options_.waitMs);
    if (!c) return false;
    // Reads a table that migrate() made, so the answer covers the schema as well as the
    // connection.
    Result r = c->run("SELECT count(*) FROM schema_version");
    if (succeeded(r)) return true;
    if (c->broken()) c.discard();
    return false;
}

}  // namespace blib::server
