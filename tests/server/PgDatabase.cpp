/*
 * Makes a throwaway PostgreSQL database for each object and runs SQL on it through libpq. Each
 * statement gets a connection of its own, so session state such as an open transaction does not
 * carry over to the next call. Creating and dropping go through the "postgres" database, because a
 * database cannot be dropped from a connection to itself.
 */
#include "tests/server/PgDatabase.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace blib::test {
namespace {

std::string base() {
    const char* b = std::getenv("BLIB_TEST_POSTGRES");
    return b ? b : "";
}

using Conn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Conn connect(const std::string& url) {
    Conn c(PQconnectdb(url.c_str()), PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " + url + ": " + PQerrorMessage(c.get()));
    return c;
}

// A failed connection throws from connect(), while a failed statement returns false. `first` is
// untouched when there is no row, which is how value() comes to return "".
bool run(const std::string& url, const std::string& sql, std::string* error, std::string* first = nullptr) {
    Conn c = connect(url);
    Result r(PQexec(c.get(), sql.c_str()), PQclear);
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        if (error) *error = PQresultErrorMessage(r.get());
        return false;
    }
    if (first && PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0) *first = PQgetvalue(r.get(), 0, 0);
    return true;
}

}  // namespace

bool PgDatabase::available() { return !base().empty(); }

PgDatabase::PgDatabase() {
    if (!available()) return;
    static std::atomic<int> serial{0};
    // The process id keeps test programs running side by side apart, and the counter keeps objects
    // within one apart: blib_test_1234_0, then blib_test_1234_1.
    name_ = "blib_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::string error;
    if (!run(base() + "/postgres", "CREATE DATABASE " + name_, &error))
        throw std::runtime_error("CREATE DATABASE failed: " + error);
    url_ = base() + "/" + name_;
}

PgDatabase::~PgDatabase() { drop(); }

void PgDatabase::drop() {
    // Empty when nothing was made or it is already dropped, so the destructor may follow an
    // explicit drop().
    if (name_.empty()) return;
    // FORCE ends the sessions of others, which would otherwise make the drop fail.
    run(base() + "/postgres", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", nullptr);
    name_.clear();
}

bool PgDatabase::exec(const std::string& sql, std::string* error) const { return run(url_, sql, error); }

std::string PgDatabase::value(const std::string& sql) const {
    std::string v;
    run(url_, sql, nullptr, &v);
    return v;
}

}  // namespace blib::test
