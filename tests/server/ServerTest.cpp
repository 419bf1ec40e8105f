#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/PercentEncoding.h"
#include "tests/server/ServerProcess.h"

using blib::test::runServerCommand;
using blib::test::ServerProcess;
using blib::test::TempDir;

namespace {

constexpr const char* kClock = "1000000";

struct Reply {
    int status = 0;
    std::string body;
};

Reply get(int port, const std::string& target) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(15, 0);
    auto res = cli.Get(target.c_str());
    if (!res) return {};
    return {res->status, res->body};
}

std::string couponTarget(const std::string& dev, const std::string& code) {
    return "/verify_coupon?devId=" + blib::percentEncode(dev) + "&vcode=" + blib::percentEncode(code);
}

void addCoupon(const std::string& db, std::vector<std::string> args) {
    std::vector<std::string> full{"--db", db, "coupon", "add"};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(runServerCommand(full).exitCode, 0) << args[0];
}

class ServerTest : public ::testing::Test {
protected:
    std::string db() const { return tmp.path() + "/server.db"; }
    TempDir tmp;
};

TEST_F(ServerTest, NowAnswersBareDigits) {
    ServerProcess fixed(db(), {"--clock", kClock});
    ASSERT_TRUE(fixed.started());
    Reply r = get(fixed.port(), "/now");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, kClock);

    ServerProcess real(tmp.path() + "/other.db");
    ASSERT_TRUE(real.started());
    const long before = static_cast<long>(std::time(nullptr));
    r = get(real.port(), "/now");
    const long after = static_cast<long>(std::time(nullptr));
    ASSERT_EQ(r.status, 200);
    ASSERT_FALSE(r.body.empty());
    EXPECT_EQ(r.body.find_first_not_of("0123456789"), std::string::npos) << r.body;
    EXPECT_GE(std::stol(r.body), before);
    EXPECT_LE(std::stol(r.body), after);
    EXPECT_EQ(real.stop(), 0) << "SIGTERM should shut the server down cleanly";
}

TEST_F(ServerTest, TheFiveCouponStates) {
    addCoupon(db(), {"WELCOME", "--kind", "newbie", "--reward", "8:100", "3:2"});
    addCoupon(db(), {"NEWBIE2", "--kind", "newbie", "--uses", "100", "--reward", "7:1"});
    addCoupon(db(), {"OLD", "--kind", "old", "--expires", kClock, "--reward", "8:5"});
    addCoupon(db(), {"SOON", "--kind", "soon", "--expires", "1000001", "--reward", "1:1"});
    ServerProcess server(db(), {"--clock", kClock});
    ASSERT_TRUE(server.started());

    struct Case {
        const char* dev;
        std::string code;
        const char* reply;
    };
    const Case cases[] = {
        {"dev-a", "WELCOME",
         R"({"state":0,"rewards":[{"reward_type":8,"reward_num":100},{"reward_type":3,"reward_num":2}]})"},
        {"dev-b", "WELCOME", R"({"state":1})"},                       // its one use is gone
        {"dev-a", "NEWBIE2", R"({"state":2})"},                       // dev-a has a "newbie" coupon already
        {"dev-b", "NEWBIE2", R"({"state":0,"rewards":[{"reward_type":7,"reward_num":1}]})"},
        {"dev-a", "welcome", R"({"state":3})"},                       // codes are exact
        {"dev-a", "", R"({"state":3})"},
        {"dev-a", std::string(65, 'W'), R"({"state":3})"},            // longer than any code
        {"dev-a", "OLD", R"({"state":4})"},                           // expires at the server's now
        {"dev-a", "SOON", R"({"state":0,"rewards":[{"reward_type":1,"reward_num":1}]})"},
    };
    for (const Case& c : cases) {
        Reply r = get(server.port(), couponTarget(c.dev, c.code));
        EXPECT_EQ(r.status, 200) << c.code;
        EXPECT_EQ(r.body, c.reply) << c.dev << " " << c.code;
    }

    // What was redeemed stays redeemed across a restart.
    server.stop();
    ServerProcess again(db(), {"--clock", kClock});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(get(again.port(), couponTarget("dev-c", "WELCOME")).body, R"({"state":1})");
}

TEST_F(ServerTest, MalformedCouponRequestsAreRefused) {
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    EXPECT_EQ(get(server.port(), "/verify_coupon?vcode=X").status, 400);
    EXPECT_EQ(get(server.port(), "/verify_coupon?devId=d").status, 400);
    EXPECT_EQ(get(server.port(), "/verify_coupon?devId=&vcode=X").status, 400);
    EXPECT_EQ(get(server.port(), couponTarget(std::string(129, 'd'), "X")).status, 400);
    EXPECT_EQ(get(server.port(), couponTarget(std::string(128, 'd'), "X")).body, R"({"state":3})");
}

// Fires `count` redemptions at once, one thread and connection each; returns the replies.
std::vector<std::string> redeemAtOnce(int port, int count, const std::function<std::string(int)>& device,
                                      const std::string& code) {
    std::vector<std::string> replies(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { replies[static_cast<std::size_t>(i)] = get(port, couponTarget(device(i), code)).body; });
    for (auto& t : threads) t.join();
    return replies;
}

TEST_F(ServerTest, ConcurrentRedemptionsNeverOverspend) {
    addCoupon(db(), {"ONCE", "--kind", "k1", "--reward", "8:10"});
    addCoupon(db(), {"TEN", "--kind", "k2", "--uses", "10", "--reward", "8:10"});
    addCoupon(db(), {"SHARED", "--kind", "k3", "--uses", "10", "--reward", "8:10"});
    ServerProcess server(db());
    ASSERT_TRUE(server.started());
    const std::string accepted = R"({"state":0,"rewards":[{"reward_type":8,"reward_num":10}]})";
    auto count = [](const std::vector<std::string>& v, const std::string& s) {
        return std::count(v.begin(), v.end(), s);
    };

    auto once = redeemAtOnce(server.port(), 50, [](int i) { return "dev" + std::to_string(i); }, "ONCE");
    EXPECT_EQ(count(once, accepted), 1);
    EXPECT_EQ(count(once, R"({"state":1})"), 49);

    auto ten = redeemAtOnce(server.port(), 50, [](int i) { return "dev" + std::to_string(i); }, "TEN");
    EXPECT_EQ(count(ten, accepted), 10);
    EXPECT_EQ(count(ten, R"({"state":1})"), 40);

    // One device racing itself gets one coupon of a kind.
    auto self = redeemAtOnce(server.port(), 20, [](int) { return std::string("greedy"); }, "SHARED");
    EXPECT_EQ(count(self, accepted), 1);
    EXPECT_EQ(count(self, R"({"state":2})"), 19);

    const auto list = runServerCommand({"--db", db(), "coupon", "list"});
    EXPECT_NE(list.out.find(R"("code":"ONCE","kind":"k1","uses":1,"uses_left":0)"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(R"("code":"TEN","kind":"k2","uses":10,"uses_left":0)"), std::string::npos);
    EXPECT_NE(list.out.find(R"("code":"SHARED","kind":"k3","uses":10,"uses_left":9)"), std::string::npos);
}

TEST_F(ServerTest, CouponAdministration) {
    addCoupon(db(), {"A&B C", "--kind", "gift", "--uses", "3", "--expires", "2000000000", "--reward", "8:100",
                     "--reward", "7:2"});
    auto list = runServerCommand({"--db", db(), "coupon", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out,
              R"({"code":"A&B C","kind":"gift","uses":3,"uses_left":3,"expires":2000000000,"rewards":)"
              R"([{"reward_type":8,"reward_num":100},{"reward_type":7,"reward_num":2}]})"
              "\n");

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
    EXPECT_EQ(runServerCommand({"--db", db(), "coupon", "list"}).out, list.out) << "a refused add stored something";
    EXPECT_EQ(runServerCommand({"coupon", "list"}).exitCode, 2);
}

TEST_F(ServerTest, LandingPagesEscapeTheQuery) {
    ServerProcess server(db());
    ASSERT_TRUE(server.started());

    Reply signedPage = get(server.port(), "/share/signed.html");
    EXPECT_EQ(signedPage.status, 200);
    EXPECT_NE(signedPage.body.find("<html"), std::string::npos);

    Reply plain = get(server.port(), "/share/stage_passed.html?stars=2&score=12345&maxs=20000");
    EXPECT_EQ(plain.status, 200);
    for (const char* shown : {">2<", ">12345<", ">20000<", "\u2605\u2605\u2606"})
        EXPECT_NE(plain.body.find(shown), std::string::npos) << shown;

    const std::string hostile = "<script>alert('x')</script>\"&";
    Reply attack = get(server.port(), "/share/stage_passed.html?stars=" + blib::percentEncode(hostile) +
                                          "&score=" + blib::percentEncode("<img src=x onerror=y>") +
                                          "&maxs=" + std::string(500, '9'));
    EXPECT_EQ(attack.status, 200);
    EXPECT_EQ(attack.body.find("<script>"), std::string::npos);
    EXPECT_EQ(attack.body.find("<img"), std::string::npos);
    EXPECT_NE(attack.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/scr"), std::string::npos) << attack.body;
    EXPECT_NE(attack.body.find("&lt;img src=x onerror=y&gt;"), std::string::npos);
    EXPECT_NE(attack.body.find(">" + std::string(32, '9') + "<"), std::string::npos) << "values are cut at 32 bytes";

    EXPECT_EQ(get(server.port(), "/share/nothing.html").status, 404);
}

}  // namespace
