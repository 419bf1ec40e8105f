// How the server handles connections (slow and silent clients, keep-alive, load shedding, shutdown) and
// its SQLite file's layout across versions. The store does not matter here: SQLite throughout.
#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/PercentEncoding.h"
#include "tests/server/ServerProcess.h"

using blib::test::runServerCommand;
using blib::test::ServerProcess;
using blib::test::TempDir;

namespace {

// A raw TCP connection to the server on loopback, for what an HTTP client library would not do.
class Socket final {
public:
    explicit Socket(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& s) { return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); }
    // Everything until the server closes the connection (or 30 s pass without a byte).
    std::string readAll() {
        timeval tv{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

httplib::Result get(int port, const std::string& target) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(30, 0);
    return cli.Get(target.c_str());
}

std::string couponTarget(const std::string& dev, const std::string& code) {
    return "/verify_coupon?devId=" + blib::percentEncode(dev) + "&vcode=" + blib::percentEncode(code);
}

// Holds SQLite's write lock on a file, as another process's long transaction would.
class WriteLock final {
public:
    explicit WriteLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { release(); }
    bool locked() const { return locked_; }
    void release() {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

class ConnectionTest : public ::testing::Test {
protected:
    std::string db() const { return tmp.path() + "/server.db"; }
    void addCoupon(const std::string& code, const std::string& uses = "1") {
        const auto r = runServerCommand(
            {"--db", db(), "coupon", "add", code, "--kind", code, "--uses", uses, "--reward", "8:10"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    TempDir tmp;
};

// Clients that connect and say nothing, or send half a request and stall, hold no worker: with one
// worker, a full request behind forty of them is still answered.
TEST_F(ConnectionTest, SilentAndStalledClientsHoldNoWorker) {
    ServerProcess server(db(), {"--workers", "1", "--clock", "42"});
    ASSERT_TRUE(server.started());
    std::vector<std::unique_ptr<Socket>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<Socket>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
        if (i % 2) idle.back()->send("GET /now HTTP/1.1\r\nHost: x\r\n");
    }
    auto res = get(server.port(), "/now");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "42");
}

// Two requests in one write on a kept-alive connection get two replies, in order; a request that says
// "Connection: close" ends it.
TEST_F(ConnectionTest, KeepAliveAndPipelinedRequests) {
    ServerProcess server(db(), {"--workers", "1", "--clock", "42"});
    ASSERT_TRUE(server.started());
    Socket s(server.port());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.send("GET /now HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string replies = s.readAll();
    const auto now = replies.find("\r\n\r\n42");
    const auto ok = replies.find("\r\n\r\nok\n");
    const auto missing = replies.find("HTTP/1.1 404");
    ASSERT_NE(now, std::string::npos) << replies;
    ASSERT_NE(ok, std::string::npos) << replies;
    ASSERT_NE(missing, std::string::npos) << replies;
    EXPECT_LT(now, ok);
    EXPECT_LT(ok, missing);

    // One client, many requests on one connection.
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_keep_alive(true);
    cli.set_read_timeout(30, 0);
    for (int i = 0; i < 50; ++i) {
        auto res = cli.Get("/now");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->body, "42");
    }
}

// With its one worker stuck behind a locked database and the one place in its queue taken, the server
// answers further requests 503 at once instead of letting them wait.
TEST_F(ConnectionTest, ShedsLoadWith503) {
    addCoupon("MANY", "1000");
    WriteLock lock(db());
    ASSERT_TRUE(lock.locked());
    ServerProcess server(db(), {"--workers", "1", "--queue", "1"});
    ASSERT_TRUE(server.started());
    std::vector<int> status(20, 0);
    std::vector<std::string> body(20);
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            auto res = get(server.port(), couponTarget("dev" + std::to_string(i), "MANY"));
            if (res) {
                status[static_cast<std::size_t>(i)] = res->status;
                body[static_cast<std::size_t>(i)] = res->body;
            }
        });
    for (auto& t : threads) t.join();
    int shed = 0;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(status[static_cast<std::size_t>(i)], 503) << i << ": " << body[static_cast<std::size_t>(i)];
        shed += body[static_cast<std::size_t>(i)] == "server busy, try again\n";
    }
    EXPECT_GE(shed, 1);
    lock.release();
    auto res = get(server.port(), couponTarget("dev-after", "MANY"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"state":0,"rewards":[{"reward_type":8,"reward_num":10}]})");
}

// SIGTERM while a redemption waits for the database: it is finished and answered, then the server ends.
TEST_F(ConnectionTest, SigtermFinishesRequestsInFlight) {
    addCoupon("ONCE");
    WriteLock lock(db());
    ASSERT_TRUE(lock.locked());
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    Socket s(server.port());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.send("GET " + couponTarget("dev", "ONCE") + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    kill(server.pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.release();
    // The whole reply, then the server closes the connection (readAll ends there).
    const std::string reply = s.readAll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find(R"({"state":0,"rewards":[{"reward_type":8,"reward_num":10}]})"), std::string::npos) << reply;
    EXPECT_EQ(server.stop(), 0);
    EXPECT_NE(runServerCommand({"--db", db(), "coupon", "list"}).out.find(R"("uses_left":0)"), std::string::npos);
    Socket late(server.port());
    EXPECT_FALSE(late.connected() && late.send("GET /now HTTP/1.1\r\n\r\n") && !late.readAll().empty());
}

TEST_F(ConnectionTest, AccessLogIsOneJsonObjectPerRequestWithoutQueries) {
    addCoupon("SECRET");
    const std::string log = tmp.path() + "/access.log";
    {
        ServerProcess server(db(), {}, log);
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(get(server.port(), couponTarget("dev", "SECRET")));
        ASSERT_TRUE(get(server.port(), "/odd%FF%22path"));
        ASSERT_TRUE(get(server.port(), "/now"));
        EXPECT_EQ(server.stop(), 0);
    }
    std::ifstream in(log);
    std::string line;
    std::vector<std::string> paths;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        std::unique_ptr<cJSON, decltype(&cJSON_Delete)> o(cJSON_Parse(line.c_str()), cJSON_Delete);
        ASSERT_TRUE(cJSON_IsObject(o.get())) << line;
        for (const char* key : {"time", "remote", "method", "path"})
            EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(o.get(), key))) << key << " in " << line;
        for (const char* key : {"status", "bytes", "ms"})
            EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(o.get(), key))) << key << " in " << line;
        paths.push_back(cJSON_GetObjectItem(o.get(), "path")->valuestring);
    }
    // A line is written once the reply has gone, so lines of requests close together may swap.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/now", "/odd\xEF\xBF\xBD\"path", "/verify_coupon"}));
}

// A file made before the tables had a version opens as version 1 with everything in it; one made by a
// newer server is refused, naming the file.
TEST_F(ConnectionTest, SqliteFilesMigrateAndNewerOnesAreRefused) {
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "CREATE TABLE coupon(code TEXT PRIMARY KEY, kind TEXT NOT NULL, uses INTEGER NOT NULL,"
                           " uses_left INTEGER NOT NULL, expires INTEGER NOT NULL DEFAULT 0) STRICT;"
                           "CREATE TABLE coupon_reward(code TEXT NOT NULL REFERENCES coupon(code), idx INTEGER NOT NULL,"
                           " type INTEGER NOT NULL, num INTEGER NOT NULL, PRIMARY KEY(code, idx)) STRICT;"
                           "CREATE TABLE redemption(dev_id TEXT NOT NULL, kind TEXT NOT NULL, code TEXT NOT NULL,"
                           " at INTEGER NOT NULL, PRIMARY KEY(dev_id, kind)) STRICT;"
                           "INSERT INTO coupon VALUES('OLD', 'k', 2, 1, 0);"
                           "INSERT INTO coupon_reward VALUES('OLD', 0, 8, 5);"
                           "INSERT INTO redemption VALUES('dev', 'k', 'OLD', 7);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);

    const auto exported = runServerCommand({"--db", db(), "coupon", "export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out,
              R"({"code":"OLD","kind":"k","uses":2,"uses_left":1,"expires":0,"rewards":[{"reward_type":8,"reward_num":5}],)"
              R"("redeemed":[{"dev_id":"dev","at":7}]})"
              "\n");
    sqlite3* db3 = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &db3), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db3, "SELECT version FROM schema_version", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_exec(db3, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db3);

    const auto refused = runServerCommand({"--db", db(), "coupon", "list"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot open the database " + db() + ": its tables are of version 99"),
              std::string::npos)
        << refused.err;
}

}  // namespace
