#pragma once
#include <string>

namespace blib::test {

// A database of its own on the PostgreSQL server that BLIB_TEST_POSTGRES names
// ("postgresql://USER@HOST:PORT", a superuser; tests/server/run-postgres-tests.sh starts one), dropped
// when the object goes. Without that variable nothing is made and available() is false.
class PgDatabase final {
public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    static bool available();
    const std::string& url() const { return url_; }
    // Runs `sql` on this database; false with `error` when it fails.
    bool exec(const std::string& sql, std::string* error = nullptr) const;
    // The first column of the first row of `sql`, or "" when there is none.
    std::string value(const std::string& sql) const;
    // Drops the database now, while servers may still be connected to it.
    void drop();

private:
    std::string name_;
    std::string url_;
};

}  // namespace blib::test
