/*
 * Exercises HttpClient against a local FakeServer, with requests running in the background and
 * replies handed over by dispatchCompleted(). One test polls in the normal mode; the others mostly
 * turn on waiting mode, where a dispatch holds until the outstanding replies are in, so that
 * frames can be counted. Cancelling and shutdown are judged by two signs: no callback runs, and
 * the time spent stays far below the 10 s that /slow can take.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/HttpClient.h"
#include "tests/net/FakeServer.h"

using blib::HttpClient;
using blib::test::FakeServer;

namespace {

using Ms = std::chrono::milliseconds;

TEST(HttpClient, RepliesWaitForDispatchOnTheCallingThread) {
    FakeServer fake;
    HttpClient client;
    std::optional<HttpClient::Response> got;
    std::thread::id ranOn;
    client.get(fake.url() + "/digits", [&](const HttpClient::Response& r) {
        got = r;
        ranOn = std::this_thread::get_id();
    });
    // Long enough for the reply to have arrived on the worker.
    for (int i = 0; i < 100 && fake.requests == 0; ++i) std::this_thread::sleep_for(Ms(10));
    // The counter rises when the server starts on the request, so this extra pause leaves time for
    // the reply to travel back.
    std::this_thread::sleep_for(Ms(100));
    EXPECT_FALSE(got) << "a reply must not be delivered before dispatchCompleted()";
    // A reply that has arrived but has not been dispatched still counts as pending.
    EXPECT_EQ(client.pending(), 1u);

    // Normal mode does not wait for the network, so the test polls, for about one second at most.
    for (int i = 0; i < 200 && !got; ++i) {
        client.dispatchCompleted();
        std::this_thread::sleep_for(Ms(5));
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "1700000000");
    EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpClient, WaitingModeAnswersOnTheNextFrame) {
    FakeServer fake;
    HttpClient client;
    client.setWaitForReplies(true);
    std::vector<std::string> order;
    // The callbacks capture this by reference, so each entry records the frame that delivered it.
    int frame = 0;
    client.get(fake.url() + "/delay", [&](const HttpClient::Response& r) {
        order.push_back("delay@" + std::to_string(frame) + ":" + r.body);
        // Sent from a callback: answered on the frame after, not within this dispatch.
        client.get(fake.url() + "/digits", [&](const HttpClient::Response& r2) {
            order.push_back("digits@" + std::to_string(frame) + ":" + r2.body);
        });
    });
    client.get(fake.url() + "/missing", [&](const HttpClient::Response& r) {
        order.push_back("missing@" + std::to_string(frame) + ":" + std::to_string(r.status));
    });
    // Frame 1 waits for both first requests, including the 150 ms of /delay, and frame 2 for the
    // nested one. Frame 3 has nothing left and would reveal a callback that ran twice.
    for (frame = 1; frame <= 3; ++frame) client.dispatchCompleted();
    ASSERT_EQ(order.size(), 3u);
    // The two first replies come in whatever order they arrived, both on frame 1.
    EXPECT_TRUE((order[0] == "delay@1:1700000002" && order[1] == "missing@1:404") ||
                (order[1] == "delay@1:1700000002" && order[0] == "missing@1:404"))
        << order[0] << " " << order[1];
    EXPECT_EQ(order[2], "digits@2:1700000000");
}

TEST(HttpClient, TimeOutAndBadAddressesFail) {
    FakeServer fake;
    HttpClient client;
    client.setWaitForReplies(true);
    std::vector<HttpClient::Response> got;
    auto keep = [&](const HttpClient::Response& r) { got.push_back(r); };
    client.get(fake.url() + "/slow", keep, {1000, 200});
    // Dispatching here puts the timed-out reply first in the list, so got[0] is known. The two
    // refused addresses follow in the next dispatch, and their order does not matter.
    client.dispatchCompleted();
    client.get("file:///etc/passwd", keep);
    client.get("not a url", keep);
    client.dispatchCompleted();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[0].succeeded);
    EXPECT_TRUE(got[0].timedOut);
    EXPECT_EQ(got[0].status, 0);
    for (const auto& r : got) {
        EXPECT_FALSE(r.succeeded);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(HttpClient, CancelledRequestsNeverCallBack) {
    FakeServer fake;
    HttpClient client;
    client.setWaitForReplies(true);
    int calls = 0;
    client.get(fake.url() + "/slow", [&](const HttpClient::Response&) { ++calls; });
    client.get(fake.url() + "/digits", [&](const HttpClient::Response&) { ++calls; });
    // Gives /digits time to finish while /slow is still running, so the cancel meets both a
    // completed reply and a transfer in progress.
    std::this_thread::sleep_for(Ms(100));
    client.cancelAll();
    EXPECT_EQ(client.pending(), 0u);
    std::optional<HttpClient::Response> after;
    client.get(fake.url() + "/digits", [&](const HttpClient::Response& r) { after = r; });
    const auto start = std::chrono::steady_clock::now();
    // In waiting mode this would block on /slow if the cancelled request were still counted.
    client.dispatchCompleted();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "the cancelled slow request must not hold the frame";
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(after) << "the client works after a cancel";
    EXPECT_EQ(after->body, "1700000000");
}

TEST(HttpClient, ShutdownAbortsTransfersInFlight) {
    FakeServer fake;
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block destroys the client while the fake is still alive and its handlers are
        // still holding the replies back.
        HttpClient client;
        for (int i = 0; i < 5; ++i) client.get(fake.url() + "/slow", [&](const HttpClient::Response&) { ++calls; });
        // Waits until all five requests are inside the handler, so that the destructor really
        // meets running transfers.
        for (int i = 0; i < 200 && fake.requests < 5; ++i) std::this_thread::sleep_for(Ms(5));
        EXPECT_EQ(fake.requests, 5);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "shutdown waited for the 10 s transfers instead of aborting them";
    EXPECT_EQ(calls, 0);

    // The shared instance has to drop its request in the same way when it is destroyed.
    HttpClient::getInstance()->get(fake.url() + "/slow", [&](const HttpClient::Response&) { ++calls; });
    HttpClient::destroyInstance();
    EXPECT_EQ(calls, 0);
}

}  // namespace
