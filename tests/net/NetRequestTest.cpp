/*
 * Runs the game's Net requests from call to callback, first against FakeServer and once against
 * the real server program. The fixture puts the shared HttpClient into waiting mode, and its
 * helpers send a request, run frames until the callback has stored a reply, and return it. Network
 * type, time-outs and client are global state, so each test sets them up again. The tests show
 * which answers count as success and that every other outcome reaches the callback as a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/platform/HttpClient.h"
#include "game/progress/Net.h"
#include "tests/net/FakeServer.h"
#include "tests/server/ServerProcess.h"

using blib::HttpClient;
using blib::test::FakeServer;

namespace {

struct TimeReply {
    Net::NetErr err;
    unsigned time;
};
struct TextReply {
    Net::NetErr err;
    std::string body;
};

// Runs frames (dispatchCompleted in the deterministic mode) until `done` or 20 frames have passed.
template <typename Done>
void runFrames(Done done) {
    // The condition is tested before the first dispatch, so a callback that already ran inside the
    // request call costs no frame.
    for (int frame = 0; frame < 20 && !done(); ++frame) HttpClient::getInstance()->dispatchCompleted();
}

class NetRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        Net::_netType = 1;
        // Far below the 10 s of /slow, so the time-out case ends quickly.
        Net::setTimeouts({1000, 400});
        HttpClient::getInstance()->setWaitForReplies(true);
    }
    // Runs before the fixture's members are destroyed, so the client and its transfers are gone
    // before the fake server stops.
    void TearDown() override {
        Net::setTimeouts({5000, 5000});
        HttpClient::destroyInstance();
    }

    // The callback writes into a local variable and must therefore run before this returns.
    // Waiting mode ensures that, as a dispatch then delivers the outstanding reply. An empty
    // result means that no callback came.
    std::optional<TimeReply> serverTime(const std::string& url) {
        std::optional<TimeReply> got;
        Net::_requestServerTime(url.c_str(), [&](Net::NetErr e, unsigned t) { got = TimeReply{e, t}; });
        runFrames([&] { return got.has_value(); });
        return got;
    }
    // Takes the base address without a path; the request adds /verify_coupon and the two values
    // itself.
    std::optional<TextReply> coupon(const std::string& base, const std::string& dev, const std::string& code) {
        std::optional<TextReply> got;
        Net::requestVerifyCouponFrom(base, dev, code, [&](Net::NetErr e, const std::string& b) { got = TextReply{e, b}; });
        runFrames([&] { return got.has_value(); });
        return got;
    }

    FakeServer fake;
};

TEST_F(NetRequestTest, NowReplyRules) {
    struct Case {
        const char* path;
        Net::NetErr err;
        unsigned time;
    };
    const Case cases[] = {
        {"/digits", Net::SUCCESS, 1700000000u},
        {"/spaced", Net::SUCCESS, 1700000001u},
        {"/blank", Net::FAILURE, 0},
        {"/newline", Net::FAILURE, 0},
        {"/empty", Net::FAILURE, 0},
        {"/missing", Net::FAILURE, 0},   // 404 with a good body
        {"/broken", Net::FAILURE, 0},
        {"/slow", Net::FAILURE, 0},      // time-out
    };
    for (const Case& c : cases) {
        auto got = serverTime(fake.url() + c.path);
        ASSERT_TRUE(got) << c.path << ": no reply";
        EXPECT_EQ(got->err, c.err) << c.path;
        EXPECT_EQ(got->time, c.time) << c.path;
    }
    // Eight cases and eight requests: a failed reply is not tried again.
    EXPECT_EQ(fake.requests, 8);

    // Nothing listens there.
    std::string refused;
    {
        // A fake that is started and stopped at once yields a port that was free a moment ago and
        // that nobody answers on.
        FakeServer gone;
        refused = gone.url() + "/digits";
    }
    auto got = serverTime(refused);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->err, Net::FAILURE);
}

TEST_F(NetRequestTest, NoNetworkAnswersAtOnceAndSendsNothing) {
    Net::_netType = 0;
    std::optional<TimeReply> time;
    Net::_requestServerTime((fake.url() + "/digits").c_str(), [&](Net::NetErr e, unsigned t) { time = TimeReply{e, t}; });
    ASSERT_TRUE(time) << "the callback runs inside the call";
    EXPECT_EQ(time->err, Net::NO_NETWORK);
    EXPECT_EQ(time->time, 0u);

    std::optional<TextReply> text;
    Net::requestVerifyCouponFrom(fake.url(), "dev", "CODE", [&](Net::NetErr e, const std::string& b) { text = TextReply{e, b}; });
    ASSERT_TRUE(text);
    EXPECT_EQ(text->err, Net::NO_NETWORK);
    EXPECT_EQ(text->body, "");

    EXPECT_EQ(HttpClient::getInstance()->pending(), 0u);
    // Nothing is pending, but a request sent by mistake would need a moment to show in the
    // server's count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fake.requests, 0);
}

TEST_F(NetRequestTest, CouponValuesReachTheServerIntact) {
    // The server echoes the decoded values and the number of parameters. The code "&vcode=evil"
    // must arrive as one value: without escaping its ampersand the count would be 3, not 2.
    for (const std::string code : {"A&B C", "x+y=z?#%/", "caf\xC3\xA9 \xE2\x98\x85", "", "&vcode=evil"}) {
        auto got = coupon(fake.url(), "dev&1 2", code);
        ASSERT_TRUE(got) << code;
        EXPECT_EQ(got->err, Net::SUCCESS);
        EXPECT_EQ(got->body, "devId=dev&1 2|vcode=" + code + "|count=2");
    }
    // The address becomes /missing/verify_coupon, for which the fake has no handler, so its
    // library answers 404. The callback gets an empty body.
    auto bad = coupon(fake.url() + "/missing", "dev", "X");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->err, Net::FAILURE);
    EXPECT_EQ(bad->body, "");

    const int before = fake.requests;
    // 600 characters alone exceed the 510 allowed for the whole address, so couponUrl gives an
    // empty string. The callback still has to report the failure.
    auto tooLong = coupon(fake.url(), "dev", std::string(600, 'x'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->err, Net::FAILURE);
    EXPECT_EQ(fake.requests, before) << "an address that does not fit is not sent cut";
}

TEST_F(NetRequestTest, ABusyServerIsANetworkFailureAndTheRetryGoesThrough) {
    // The coupon page shows its network tip for a failure and keeps the code: the player's retry of the
    // same code is what the server answers with the same rewards again.
    auto busy = coupon(fake.url() + "/busy", "dev", "SPRING");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->err, Net::FAILURE);
    EXPECT_EQ(busy->body, "") << "a busy answer is no coupon reply";
    auto retry = coupon(fake.url(), "dev", "SPRING");
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->err, Net::SUCCESS);
    // The game waits longer than a busy server takes to say so (it answers well within 5 s).
    EXPECT_GE(Net::kDefaultTimeouts.readMs, 5000);
}

TEST_F(NetRequestTest, AgainstTheRealServer) {
    // Declared before the server, so it is destroyed after it and the directory outlives the
    // process that uses the database.
    blib::test::TempDir tmp;
    const std::string db = tmp.path() + "/server.db";
    // Each reward is written as type:number, so 8:100 comes back as type 8 with number 100.
    ASSERT_EQ(blib::test::runServerCommand(
                  {"--db", db, "coupon", "add", "A&B C", "--kind", "gift", "--reward", "8:100", "3:2"})
                  .exitCode,
              0);
    // The fixed clock makes the time reply an exact value.
    blib::test::ServerProcess server(db, {"--clock", "1234567890"});
    ASSERT_TRUE(server.started());

    auto now = serverTime(server.url() + "/now");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->err, Net::SUCCESS);
    EXPECT_EQ(now->time, 1234567890u);

    auto first = coupon(server.url(), "device-1", "A&B C");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->err, Net::SUCCESS);
    Net::CouponReply reply;
    ASSERT_TRUE(Net::parseCouponReply(first->body, reply)) << first->body;
    EXPECT_EQ(reply.state, 0);
    ASSERT_EQ(reply.rewards.size(), 2u);
    EXPECT_EQ(reply.rewards[0].type, 8);
    EXPECT_EQ(reply.rewards[0].num, 100);

    auto second = coupon(server.url(), "device-2", "A&B C");
    ASSERT_TRUE(second);
    ASSERT_TRUE(Net::parseCouponReply(second->body, reply));
    // device-1 has already redeemed the code, so a different device gets state 1 instead of 0.
    EXPECT_EQ(reply.state, 1);
}

TEST_F(NetRequestTest, ServerNowUsesTheOverride) {
    setenv("BLIB_SERVER_URL", fake.url().c_str(), 1);
    std::optional<TimeReply> got;
    Net::requestServerNow([&](Net::NetErr e, unsigned t) { got = TimeReply{e, t}; });
    // Removing the variable before the first frame is fine because the address is taken during the
    // call. It also keeps the override from reaching other tests.
    unsetenv("BLIB_SERVER_URL");
    runFrames([&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->err, Net::SUCCESS);
    // Only /now gives this number, so it proves that the path was added to the override.
    EXPECT_EQ(got->time, 1700000003u);
}

}  // namespace
