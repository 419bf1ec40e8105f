/*
 * Runs the built server as a separate process and checks it from outside, through its HTTP replies
 * and its command line. Coupons are put into a store with the coupon add command before a
 * ServerProcess is started on that store. Requests then go to its port, and the list and export
 * commands show afterwards what was stored. Reply bodies and listings are compared as exact text,
 * so key order and spacing count too. The servers are locals of the test bodies, so they stop
 * before the fixture gives up the stores they use.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/PercentEncoding.h"
#include "tests/server/PgDatabase.h"
#include "tests/server/ServerProcess.h"

using blib::test::PgDatabase;
using blib::test::runServerCommand;
using blib::test::ServerProcess;
using blib::test::TempDir;

namespace {

// Kept as text because it is both the value of --clock and the expected body of /now. Coupon
// expiry is judged against it as well: a coupon expiring at 1000000 is refused, one expiring at
// 1000001 is still accepted.
constexpr const char* kClock = "1000000";

// A status of 0 means that no HTTP answer came at all, which no real response can be mistaken for.
struct Reply {
    int status = 0;
    std::string body;
};

// Opens a new connection for each call, so threads can call it at the same time without sharing a
// client. A failed connection, or a read that waits longer than 15 seconds, gives the default
// Reply instead of failing the test here.
Reply get(int port, const std::string& target) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(15, 0);
    auto res = cli.Get(target.c_str());
    if (!res) return {};
    return {res->status, res->body};
}

// Both values are percent-encoded, so that codes and device ids with NUL bytes, quotes or bytes
// that are not UTF-8 reach the server unchanged.
std::string couponTarget(const std::string& dev, const std::string& code) {
    return "/verify_coupon?devId=" + blib::percentEncode(dev) + "&vcode=" + blib::percentEncode(code);
}

// `args` starts with the code, which also labels a failure, so it must not be empty. A failing
// ASSERT leaves only this helper: the calling test goes on, with the failure recorded.
void addCoupon(const std::string& db, std::vector<std::string> args) {
    std::vector<std::string> full{"--db", db, "coupon", "add"};
    full.insert(full.end(), args.begin(), args.end());
    const auto r = runServerCommand(full);
    ASSERT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
}

// The exit code is dropped here. Tests that need it call runServerCommand themselves.
std::string listOf(const std::string& db) { return runServerCommand({"--db", db, "coupon", "list"}).out; }

// Fires `count` redemptions at once, one thread and connection each, the i-th to ports[i % size];
// returns the replies ("" when a request got none).
std::vector<std::string> redeemAtOnce(const std::vector<int>& ports, int count,
                                      const std::function<std::string(int)>& device,
                                      const std::function<std::string(int)>& code) {
    // Sized before the threads start, so each thread writes an element of its own and the vector
    // never reallocates. That is why no lock is needed.
    std::vector<std::string> replies(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            replies[static_cast<std::size_t>(i)] =
                get(ports[static_cast<std::size_t>(i) % ports.size()], couponTarget(device(i), code(i))).body;
        });
    // The threads hold references to `replies`, `ports` and the two callbacks, so all of them must
    // end before this function returns.
    for (auto& t : threads) t.join();
    return replies;
}

long count(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); }

// Gives each request of a redeemAtOnce run its own device, so that a refusal can't come from the
// device's earlier redemptions in that run.
std::string nth(int i) { return "dev" + std::to_string(i); }

// Every test runs against both stores: a SQLite file, and a database of its own on the PostgreSQL server
// that tests/server/run-postgres-tests.sh starts (skipped where that server is not running).
class ServerTest : public ::testing::TestWithParam<const char*> {
protected:
    // A skip in SetUp keeps the test body from running. The check comes before the database is
    // made, so a run without PostgreSQL never tries to create one.
    void SetUp() override {
        if (postgres() && !PgDatabase::available())
            GTEST_SKIP() << "no PostgreSQL for this run (tests/server/run-postgres-tests.sh starts one)";
        if (postgres()) pg = std::make_unique<PgDatabase>();
    }
    // Wrapped in std::string to compare the text. Two const char* values would be compared by
    // address.
    bool postgres() const { return std::string(GetParam()) == "postgresql"; }
    // The store's location, as given to --db.
    std::string db() const { return pg ? pg->url() : tmp.path() + "/server.db"; }
    // Another, empty store of the same kind.
    std::string otherDb() {
        // With SQLite every call gives the same path. With PostgreSQL each call creates a new
        // database and releases the one from the call before, so a test should call this once and
        // keep the result.
        if (!pg) return tmp.path() + "/other.db";
        other = std::make_unique<PgDatabase>();
        return other->url();
    }

    TempDir tmp;
    // Both stay null in the SQLite runs, and db() relies on that to choose between the URL and the
    // file. `other` is a member so that the second database lives as long as the test does.
    std::unique_ptr<PgDatabase> pg, other;
};

INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(ServerTest, NowAnswersBareDigits) {
    ServerProcess fixed(db(), {"--clock", kClock});
    ASSERT_TRUE(fixed.started());
    Reply r = get(fixed.port(), "/now");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, kClock);

    // This server has no --clock, so it must answer with the system time. The test reads the time
    // before and after the request, and the answer has to lie between the two, however slow the
    // request was.
    ServerProcess real(otherDb());
    ASSERT_TRUE(real.started());
    const long before = static_cast<long>(std::time(nullptr));
    r = get(real.port(), "/now");
    const long after = static_cast<long>(std::time(nullptr));
    ASSERT_EQ(r.status, 200);
    ASSERT_FALSE(r.body.empty());
    // std::stol would accept leading blanks, a sign or trailing text, so the digits are checked on
    // their own first.
    EXPECT_EQ(r.body.find_first_not_of("0123456789"), std::string::npos) << r.body;
    EXPECT_GE(std::stol(r.body), before);
    EXPECT_LE(std::stol(r.body), after);
    EXPECT_EQ(real.stop(), 0) << "SIGTERM should shut the server down cleanly";
}

TEST_P(ServerTest, TheFiveCouponStatesAndRepeats) {
    // Without --uses a coupon has a single use, as the listing at the end of this test shows.
    // WELCOME and NEWBIE2 share the kind "newbie" so that the one-per-kind rule can be tested.
    addCoupon(db(), {"WELCOME", "--kind", "newbie", "--reward", "8:100", "3:2"});
    addCoupon(db(), {"NEWBIE2", "--kind", "newbie", "--uses", "100", "--reward", "7:1"});
    addCoupon(db(), {"OLD", "--kind", "old", "--expires", kClock, "--reward", "8:5"});
    addCoupon(db(), {"SOON", "--kind", "soon", "--expires", "1000001", "--reward", "1:1"});
    addCoupon(db(), {"\xff\xfe", "--kind", "\xc3", "--reward", "2:1"});
    ServerProcess server(db(), {"--clock", kClock});
    ASSERT_TRUE(server.started());

    const std::string welcome =
        R"({"state":0,"rewards":[{"reward_type":8,"reward_num":100},{"reward_type":3,"reward_num":2}]})";
    // `code` is a std::string because one case holds a NUL byte, which a plain C string would end
    // at.
    struct Case {
        const char* dev;
        std::string code;
        std::string reply;
    };
    // The rows depend on their order, since each redemption changes what later ones get. For
    // example, dev-b is refused WELCOME in the second row because its use is gone. That refusal
    // doesn't count as having a "newbie" coupon, so dev-b can still redeem NEWBIE2 in the fifth
    // row.
    const Case cases[] = {
        {"dev-a", "WELCOME", welcome},
        {"dev-b", "WELCOME", R"({"state":1})"},                       // its one use is gone
        {"dev-a", "WELCOME", welcome},                                // a repeat: the same rewards again
        {"dev-a", "NEWBIE2", R"({"state":2})"},                       // dev-a has a "newbie" coupon already
        {"dev-b", "NEWBIE2", R"({"state":0,"rewards":[{"reward_type":7,"reward_num":1}]})"},
        {"dev-a", "welcome", R"({"state":3})"},                       // codes are exact
        {"dev-a", "", R"({"state":3})"},
        {"dev-a", std::string(65, 'W'), R"({"state":3})"},            // longer than any code
        {"dev-a", std::string("WELCOME\0", 8), R"({"state":3})"},
        {"dev-a", "OLD", R"({"state":4})"},                           // expires at the server's now
        {"dev-a", "SOON", R"({"state":0,"rewards":[{"reward_type":1,"reward_num":1}]})"},
        {"dev-a", "\xff\xfe", R"({"state":0,"rewards":[{"reward_type":2,"reward_num":1}]})"},  // bytes, not text
        {"dev-\xff", "\xff\xfe", R"({"state":1})"},
    };
    for (const Case& c : cases) {
        // A refused coupon is still a 200: the outcome is in the body's state. Only malformed
        // requests and an unreachable database give error statuses in these tests.
        Reply r = get(server.port(), couponTarget(c.dev, c.code));
        EXPECT_EQ(r.status, 200) << c.code;
        EXPECT_EQ(r.body, c.reply) << c.dev << " " << c.code;
    }

    // What was redeemed stays redeemed across a restart, repeats included.
    server.stop();
    ServerProcess again(db(), {"--clock", kClock});
    ASSERT_TRUE(again.started());
    // dev-c has never asked before, so its refusal must come from the stored use count. dev-a gets
    // its rewards again from its stored redemption. The listing then shows that the repeats took
    // no further use.
    EXPECT_EQ(get(again.port(), couponTarget("dev-c", "WELCOME")).body, R"({"state":1})");
    EXPECT_EQ(get(again.port(), couponTarget("dev-a", "WELCOME")).body, welcome);
    EXPECT_NE(listOf(db()).find(R"("code":"WELCOME","kind":"newbie","uses":1,"uses_left":0)"), std::string::npos);
}

// A device id has to be present, non-empty, at most 128 bytes long and free of NUL bytes. The last
// check sends exactly 128 bytes and gets past validation to the ordinary "no such coupon" state.
// An empty vcode differs from a missing one: the test above expects state 3 for it, not 400.
TEST_P(ServerTest, MalformedCouponRequestsAreRefused) {
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    EXPECT_EQ(get(server.port(), "/verify_coupon?vcode=X").status, 400);
    EXPECT_EQ(get(server.port(), "/verify_coupon?devId=d").status, 400);
    EXPECT_EQ(get(server.port(), "/verify_coupon?devId=&vcode=X").status, 400);
    EXPECT_EQ(get(server.port(), couponTarget(std::string(129, 'd'), "X")).status, 400);
    EXPECT_EQ(get(server.port(), "/verify_coupon?devId=dev%00ice&vcode=X").status, 400);
    EXPECT_EQ(get(server.port(), couponTarget(std::string(128, 'd'), "X")).body, R"({"state":3})");
}

TEST_P(ServerTest, ConcurrentRedemptionsNeverOverspend) {
    addCoupon(db(), {"ONCE", "--kind", "k1", "--reward", "8:10"});
    addCoupon(db(), {"TEN", "--kind", "k2", "--uses", "10", "--reward", "8:10"});
    addCoupon(db(), {"SHARED", "--kind", "k3", "--uses", "10", "--reward", "8:10"});
    // Ten single-use codes of one kind, so that a race over them is decided by the kind rule and
    // not by uses running out.
    for (int i = 0; i < 10; ++i) addCoupon(db(), {"KIND" + std::to_string(i), "--kind", "k4", "--reward", "8:10"});
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    const std::vector<int> port{server.port()};
    const std::string accepted = R"({"state":0,"rewards":[{"reward_type":8,"reward_num":10}]})";
    // Makes a callback that ignores the request's index. It keeps only the pointer, which is fine
    // for the string literals passed here because they live as long as the program.
    auto fixed = [](const char* code) { return [code](int) { return std::string(code); }; };

    // The two counts add up to all 50 requests, so an error or a missing reply fails the test as
    // surely as a second acceptance. The next block works the same way with 10 + 40. It reuses the
    // same devices, which is possible because TEN is of another kind than ONCE.
    auto once = redeemAtOnce(port, 50, nth, fixed("ONCE"));
    EXPECT_EQ(count(once, accepted), 1);
    EXPECT_EQ(count(once, R"({"state":1})"), 49);

    auto ten = redeemAtOnce(port, 50, nth, fixed("TEN"));
    EXPECT_EQ(count(ten, accepted), 10);
    EXPECT_EQ(count(ten, R"({"state":1})"), 40);

    // One device racing itself for one code: one use spent, every reply the same rewards.
    auto self = redeemAtOnce(port, 20, [](int) { return std::string("greedy"); }, fixed("SHARED"));
    EXPECT_EQ(count(self, accepted), 20);

    // One device racing itself over ten codes of one kind gets one of them.
    auto kinds = redeemAtOnce(port, 10, [](int) { return std::string("greedy"); },
                              [](int i) { return "KIND" + std::to_string(i); });
    EXPECT_EQ(count(kinds, accepted), 1);
    EXPECT_EQ(count(kinds, R"({"state":2})"), 9);

    // The replies alone can't show how many uses were spent. SHARED was accepted 20 times by one
    // device, yet must have 9 of its 10 uses left.
    const std::string list = listOf(db());
    EXPECT_NE(list.find(R"("code":"ONCE","kind":"k1","uses":1,"uses_left":0)"), std::string::npos) << list;
    EXPECT_NE(list.find(R"("code":"TEN","kind":"k2","uses":10,"uses_left":0)"), std::string::npos);
    EXPECT_NE(list.find(R"("code":"SHARED","kind":"k3","uses":10,"uses_left":9)"), std::string::npos);
    // Which of the ten codes wins the race isn't known beforehand, so the test counts those with
    // no use left instead of looking for a certain one.
    long spentKinds = 0;
    for (int i = 0; i < 10; ++i)
        spentKinds += list.find("\"code\":\"KIND" + std::to_string(i) + "\",\"kind\":\"k4\",\"uses\":1,\"uses_left\":0") !=
                      std::string::npos;
    EXPECT_EQ(spentKinds, 1);
}

// Several server processes on one database: a use is claimed in the database, not in a process.
TEST_P(ServerTest, InstancesSharingOneDatabaseNeverOverspend) {
    addCoupon(db(), {"ONCE", "--kind", "k1", "--reward", "8:10"});
    addCoupon(db(), {"FIVE", "--kind", "k2", "--uses", "5", "--reward", "8:10"});
    ServerProcess a(db()), b(db()), c(db());
    ASSERT_TRUE(a.started() && b.started() && c.started());
    // Request i goes to port i % 3, so the 200 requests are split 67, 67 and 66 and every instance
    // competes for the same uses.
    const std::vector<int> ports{a.port(), b.port(), c.port()};
    const std::string accepted = R"({"state":0,"rewards":[{"reward_type":8,"reward_num":10}]})";

    // Every other reply is "used up", or "busy, try again" where a slow machine kept a request waiting
    // for the database past its bound (never a second acceptance).
    const std::string busy = "coupon database unavailable, try again\n";
    auto once = redeemAtOnce(ports, 200, nth, [](int) { return std::string("ONCE"); });
    EXPECT_EQ(count(once, accepted), 1);
    // Together with the one acceptance this accounts for all 200 requests. Only the split between
    // "used up" and "busy" may vary from run to run.
    EXPECT_EQ(count(once, R"({"state":1})") + count(once, busy), 199);
    auto five = redeemAtOnce(ports, 200, nth, [](int) { return std::string("FIVE"); });
    EXPECT_EQ(count(five, accepted), 5);
    EXPECT_EQ(count(five, R"({"state":1})") + count(five, busy), 195);

    // The export lists a device for each redemption, which makes the stored total checkable: 1 for
    // ONCE and 5 for FIVE give 6. A redemption stored without an accepted reply would raise that
    // number.
    const auto exported = runServerCommand({"--db", db(), "coupon", "export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::size_t devices = 0;
    for (std::size_t at = 0; (at = exported.out.find("\"dev_id\":", at)) != std::string::npos; ++at) ++devices;
    EXPECT_EQ(devices, 6u) << exported.out;
}

// An instance killed (SIGKILL) in the middle of redemptions: every accepted reply has its redemption in
// the database, every redemption there is one use spent, and the only redemptions nobody heard of are
// those of requests that got no reply.
TEST_P(ServerTest, AKilledInstanceLosesAndDoublesNothing) {
    // Far more uses than the 12 * 60 = 720 requests can spend, so no request is refused because
    // the coupon ran out.
    addCoupon(db(), {"MANY", "--kind", "many", "--uses", "1000000", "--reward", "8:1"});
    ServerProcess a(db()), b(db()), c(db());
    ASSERT_TRUE(a.started() && b.started() && c.started());
    const std::vector<int> ports{a.port(), b.port(), c.port()};
    constexpr int kClients = 12, kEach = 60;
    std::atomic<int> acceptedSoFar{0};
    // One list per client thread, so the atomic counter is the only thing the threads write in
    // common.
    std::vector<std::vector<std::string>> accepted(kClients), unanswered(kClients);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            // Clients are spread by t % 3, four to an instance. Those on the killed one keep
            // sending and collect failures, while the other eight carry on undisturbed.
            httplib::Client cli("127.0.0.1", ports[static_cast<std::size_t>(t) % ports.size()]);
            cli.set_keep_alive(true);
            cli.set_read_timeout(15, 0);
            for (int n = 0; n < kEach; ++n) {
                // Each request has a device name of its own, such as k3-7 for client 3's request
                // 7, so a stored redemption can be traced back to exactly one request.
                const std::string dev =
                    std::string("k").append(std::to_string(t)).append("-").append(std::to_string(n));
                auto res = cli.Get(couponTarget(dev, "MANY").c_str());
                // Without a reply the client can't know whether the redemption was stored before
                // the process died. Such devices may therefore turn up in the database or not.
                if (!res) {
                    unanswered[static_cast<std::size_t>(t)].push_back(dev);
                } else if (res->body.rfind(R"({"state":0,)", 0) == 0) {
                    // A reply of any other kind goes into neither list. If its device is found in
                    // the database later, the check on stored devices fails.
                    accepted[static_cast<std::size_t>(t)].push_back(dev);
                    ++acceptedSoFar;
                }
            }
        });
    // Once the load is well under way (bounded: the clients end on their own).
    for (int i = 0; i < 2000 && acceptedSoFar < 100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(b.stop(SIGKILL), 128 + SIGKILL);
    // The lists are read without a lock below, which is only right once every client has ended.
    for (auto& th : threads) th.join();

    std::set<std::string> heard, lost;
    for (const auto& v : accepted) heard.insert(v.begin(), v.end());
    for (const auto& v : unanswered) lost.insert(v.begin(), v.end());
    EXPECT_GT(heard.size(), 100u);
    const auto exported = runServerCommand({"--db", db(), "coupon", "export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::set<std::string> stored;
    // The 10 skipped characters are the searched key with its colon and opening quote. The device
    // name then runs to the next quote, as these names hold no quotes themselves.
    for (std::size_t at = 0; (at = exported.out.find("\"dev_id\":\"", at)) != std::string::npos;) {
        at += 10;
        stored.insert(exported.out.substr(at, exported.out.find('"', at) - at));
    }
    for (const std::string& d : heard) EXPECT_TRUE(stored.count(d)) << d << " was accepted but not stored";
    for (const std::string& d : stored)
        EXPECT_TRUE(heard.count(d) || lost.count(d)) << d << " was stored but answered otherwise";
    // Only one coupon exists, so the first match is its count. The key and colon take 12
    // characters, and std::stol stops at the comma after the digits. With 300 redemptions stored,
    // for example, 999700 uses must be left.
    const auto leftAt = exported.out.find("\"uses_left\":");
    ASSERT_NE(leftAt, std::string::npos);
    EXPECT_EQ(1000000 - std::stol(exported.out.substr(leftAt + 12)), static_cast<long>(stored.size()));
    std::printf("accepted %zu, stored %zu, without a reply %zu\n", heard.size(), stored.size(), lost.size());
}

TEST_P(ServerTest, CouponAdministration) {
    // Rewards may be given by repeating --reward, as here, or as several values after one, as for
    // WELCOME above. Either way they keep the order they were given in.
    addCoupon(db(), {"A&B C", "--kind", "gift", "--uses", "3", "--expires", "2000000000", "--reward", "8:100",
                     "--reward", "7:2"});
    auto list = runServerCommand({"--db", db(), "coupon", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out,
              R"({"code":"A&B C","kind":"gift","uses":3,"uses_left":3,"expires":2000000000,"rewards":)"
              R"([{"reward_type":8,"reward_num":100},{"reward_type":7,"reward_num":2}]})"
              "\n");

    // Exit code 1 stands for a well-formed command whose coupon is refused, 2 for a command line
    // that can't be understood. So 8:0 gives 1, while 8-1, a --uses that is no number and an
    // unknown option give 2.
    struct Bad {
        std::vector<std::string> args;
        int exitCode;
    };
    const Bad bad[] = {
        {{"A&B C", "--kind", "gift", "--reward", "8:1"}, 1},                 // exists already
        {{"NOKIND", "--reward", "8:1"}, 1},
        {{"NOREWARD", "--kind", "k"}, 1},
        {{"BADTYPE", "--kind", "k", "--reward", "9:1"}, 1},
        {{"BADNUM", "--kind", "k", "--reward", "8:0"}, 1},
        {{"BADUSES", "--kind", "k", "--uses", "0", "--reward", "8:1"}, 1},
        {{std::string(65, 'L'), "--kind", "k", "--reward", "8:1"}, 1},
        {{"SYNTAX", "--kind", "k", "--reward", "8-1"}, 2},
        {{"SYNTAX", "--kind", "k", "--uses", "many", "--reward", "8:1"}, 2},
        {{"SYNTAX", "--colour", "red"}, 2},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> args{"--db", db(), "coupon", "add"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        EXPECT_EQ(runServerCommand(args).exitCode, b.exitCode) << b.args[0] << " " << b.args.back();
    }
    // Comparing with the listing taken before the loop shows that none of the refused commands
    // left a coupon behind or changed the existing one.
    EXPECT_EQ(listOf(db()), list.out) << "a refused add stored something";
    EXPECT_EQ(runServerCommand({"coupon", "list"}).exitCode, 2);

    // A code that is not UTF-8 is listed as valid JSON, its bytes kept beside it in hexadecimal.
    addCoupon(db(), {"X\xff\"", "--kind", "k\x01", "--reward", "8:1"});
    const std::string odd = listOf(db());
    // The byte ff becomes the replacement character U+FFFD, written here as EF BF BD. That loses
    // the original, so code_hex holds all three bytes: 58 for X, then ff, then 22 for the quote.
    EXPECT_NE(odd.find("{\"code\":\"X\xEF\xBF\xBD\\\"\",\"code_hex\":\"58ff22\",\"kind\":\"k\\u0001\",\"uses\":1"),
              std::string::npos)
        << odd;
}

TEST_P(ServerTest, ExportAndImportMoveCouponsWithTheirRedemptions) {
    addCoupon(db(), {"GIFT", "--kind", "gift", "--uses", "3", "--reward", "8:100", "2:1"});
    addCoupon(db(), {"\xfe\xff", "--kind", "odd", "--expires", "2000000000", "--reward", "7:1"});
    addCoupon(db(), {"OTHER", "--kind", "gift", "--reward", "8:1"});
    {
        // The inner scope ends this server before the export is taken.
        ServerProcess server(db(), {"--clock", kClock});
        ASSERT_TRUE(server.started());
        // Only the first 11 characters are compared, enough to show state 0. The rewards are
        // checked in full after the import.
        ASSERT_EQ(get(server.port(), couponTarget("dev\xff", "GIFT")).body.substr(0, 11), R"({"state":0,)");
        ASSERT_EQ(get(server.port(), couponTarget("dev-b", "\xfe\xff")).body.substr(0, 11), R"({"state":0,)");
    }
    const auto exported = runServerCommand({"--db", db(), "coupon", "export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;

    // Into a store of the same kind and one of the other kind (where PostgreSQL runs), and back again.
    std::vector<std::string> targets{otherDb(), tmp.path() + "/third.db"};
    // Declared outside the `if` so that the database still exists while the loop below uses its
    // URL.
    std::unique_ptr<PgDatabase> crossPg;
    if (PgDatabase::available() && !postgres()) {
        crossPg = std::make_unique<PgDatabase>();
        targets.push_back(crossPg->url());
    }
    for (const std::string& target : targets) {
        const auto imported = runServerCommand({"--db", target, "coupon", "import"}, exported.out);
        ASSERT_EQ(imported.exitCode, 0) << target << ": " << imported.err;
        // Exporting the copy must give the same text byte for byte, which covers rewards, uses,
        // expiry, redemptions and their order at once, including the names that are not UTF-8.
        EXPECT_EQ(runServerCommand({"--db", target, "coupon", "export"}).out, exported.out) << target;

        ServerProcess moved(target, {"--clock", kClock});
        ASSERT_TRUE(moved.started());
        // Three rules have to survive the move: a device that redeemed before gets the same
        // rewards again, its kind "gift" is taken, so OTHER is refused, and the single use dev-b
        // spent stays spent for dev-c.
        EXPECT_EQ(get(moved.port(), couponTarget("dev\xff", "GIFT")).body,
                  R"({"state":0,"rewards":[{"reward_type":8,"reward_num":100},{"reward_type":2,"reward_num":1}]})");
        EXPECT_EQ(get(moved.port(), couponTarget("dev\xff", "OTHER")).body, R"({"state":2})");
        EXPECT_EQ(get(moved.port(), couponTarget("dev-c", "\xfe\xff")).body, R"({"state":1})");

        // All or nothing: the same coupons again clash, and nothing of the file is stored twice.
        const auto twice = runServerCommand({"--db", target, "coupon", "import"}, exported.out);
        EXPECT_EQ(twice.exitCode, 1);
        EXPECT_NE(twice.err.find("exists already"), std::string::npos) << twice.err;
    }

    // `says` is a piece of the error output, which ties each refusal to its own cause. The third
    // file, for instance, has one use but two redemptions.
    struct BadFile {
        std::string text;
        const char* says;
    };
    const BadFile bad[] = {
        {"not json\n", "line 1"},
        {R"({"code":"N","kind":"k","uses":1,"uses_left":1,"expires":0,"rewards":[]})", "rewards"},
        {R"({"code":"N","kind":"k","uses":1,"uses_left":0,"expires":0,"rewards":[{"reward_type":8,"reward_num":1}],)"
         R"("redeemed":[{"dev_id":"a","at":1},{"dev_id":"b","at":1}]})",
         "more redemptions"},
        {R"({"code_hex":"4g","kind":"k","uses":1,"uses_left":1,"expires":0,"rewards":[]})", "required"},
    };
    const std::string before = runServerCommand({"--db", db(), "coupon", "export"}).out;
    for (const BadFile& b : bad) {
        const auto r = runServerCommand({"--db", tmp.path() + "/fourth.db", "coupon", "import"}, b.text);
        EXPECT_EQ(r.exitCode, 1) << b.text;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    // All the refused files went to this same store, so an empty listing shows that none of them
    // left anything in it.
    EXPECT_EQ(runServerCommand({"--db", tmp.path() + "/fourth.db", "coupon", "list"}).out, "");
}

TEST_P(ServerTest, ProbesTellAliveFromReady) {
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    EXPECT_EQ(get(server.port(), "/healthz").status, 200);
    EXPECT_EQ(get(server.port(), "/readyz").status, 200);
    if (pg) {
        // The database goes away under a running server: still alive, no longer ready, and back when it is.
        pg->drop();
        // Only readiness depends on the database. The coupon request gets a 503 too, where a
        // server with its database would answer state 3 for an unknown code.
        EXPECT_EQ(get(server.port(), "/healthz").status, 200);
        EXPECT_EQ(get(server.port(), "/readyz").status, 503);
        EXPECT_EQ(get(server.port(), couponTarget("d", "X")).status, 503);
    }
}

TEST_P(ServerTest, ADatabaseThatCannotBeOpenedIsNamed) {
    // The SQLite path lies in a folder that doesn't exist, so the file can't simply be created
    // there.
    const std::string missing = pg ? pg->url() + "_missing" : tmp.path() + "/no/such/folder/server.db";
    // Both the one-off command and the listening server must fail at once. runServerCommand waits
    // for the process to end, so a server that kept running here would hold up the test.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--db", missing, "coupon", "list"},
                                                 std::vector<std::string>{"--db", missing, "--port", "0"}}) {
        const auto r = runServerCommand(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("cannot open the database " + missing), std::string::npos) << r.err;
    }
}

TEST_P(ServerTest, LandingPagesEscapeTheQuery) {
    ServerProcess server(db());
    ASSERT_TRUE(server.started());

    Reply signedPage = get(server.port(), "/share/signed.html");
    EXPECT_EQ(signedPage.status, 200);
    EXPECT_NE(signedPage.body.find("<html"), std::string::npos);

    Reply plain = get(server.port(), "/share/stage_passed.html?stars=2&score=12345&maxs=20000");
    EXPECT_EQ(plain.status, 200);
    // The values are looked for between > and <, that is, as the whole text of an element. Two
    // stars out of three show as two filled and one empty.
    for (const char* shown : {">2<", ">12345<", ">20000<", "\u2605\u2605\u2606"})
        EXPECT_NE(plain.body.find(shown), std::string::npos) << shown;

    const std::string hostile = "<script>alert('x')</script>\"&";
    Reply attack = get(server.port(), "/share/stage_passed.html?stars=" + blib::percentEncode(hostile) +
                                          "&score=" + blib::percentEncode("<img src=x onerror=y>") +
                                          "&maxs=" + std::string(500, '9'));
    EXPECT_EQ(attack.status, 200);
    // The absence of raw tags would also hold if the values were dropped, so the escaped forms are
    // looked for as well.
    EXPECT_EQ(attack.body.find("<script>"), std::string::npos);
    EXPECT_EQ(attack.body.find("<img"), std::string::npos);
    EXPECT_NE(attack.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/scr"), std::string::npos) << attack.body;
    EXPECT_NE(attack.body.find("&lt;img src=x onerror=y&gt;"), std::string::npos);
    // The > and < on either side make this exact: a run of 33 nines would not match.
    EXPECT_NE(attack.body.find(std::string(">").append(32, '9').append("<")), std::string::npos) << "values are cut at 32 bytes";

    EXPECT_EQ(get(server.port(), "/share/nothing.html").status, 404);
}

}  // namespace
