#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace blib {

// The engine's HTTP client: GET requests run on one worker thread (libcurl's multi interface, so several
// transfers proceed at once), and their replies wait in a queue until the frame loop calls
// dispatchCompleted() on the main thread. A callback therefore never runs on the worker and never in the
// middle of a frame's other work. get(), dispatchCompleted() and cancelAll() belong to that one thread.
class HttpClient final {
public:
    struct Timeouts {
        int connectMs = 5000;
        // Time allowed after the connection is up for the whole reply to arrive.
        int readMs = 5000;
    };

    struct Response {
        // The transfer completed (whatever the status); false on connection errors, time-outs, bad URLs.
        bool succeeded = false;
        long status = 0;       // HTTP status code; 0 when no reply came
        std::string body;
        std::string error;     // what went wrong when !succeeded
        bool timedOut = false;
    };

    using Callback = std::function<void(const Response&)>;

    HttpClient();
    ~HttpClient();  // cancels everything in flight and joins the worker; no callback runs afterwards
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The engine's shared client, made on first use; destroyInstance() at shutdown cancels and joins.
    static HttpClient* getInstance();
    static void destroyInstance();

    // Queues a GET of `url`. `callback` runs later on the thread that calls dispatchCompleted().
    void get(const std::string& url, Callback callback, Timeouts timeouts);
    void get(const std::string& url, Callback callback);  // 5 s to connect, 5 s to read

    // Hands out the replies that have arrived; call once per frame on the main thread. Callbacks may send
    // new requests; those are answered on a later call.
    void dispatchCompleted();

    // Deterministic delivery for headless runs: dispatchCompleted() first waits for every request sent
    // before it (each bounded by its own time-outs), so a reply always arrives on the frame after it was
    // sent, however slow the machine or the server.
    void setWaitForReplies(bool wait);
    bool waitForReplies() const;

    // Aborts every request in flight and drops every reply not yet handed out; their callbacks never run.
    void cancelAll();

    // Requests sent whose callbacks have not run yet (in flight or waiting for dispatchCompleted()).
    std::size_t pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace blib
