#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace blib::server {

// cpp-httplib's request parsing, routing and replies over a connection handling of our own. The library's
// accept loop gives every connection a thread for as long as it lives, with a listen backlog of 5; under
// many clients, idle keep-alive connections then hold every thread while new ones wait in the kernel.
// Here one thread watches all connections (epoll) and reads each request's head itself, and only a
// complete request goes to a worker, so that a worker never waits on a slow or silent client. Workers are
// a fixed number; when the requests waiting for one reach a bound, further requests are answered 503 at
// once instead of waiting past the game's patience.
class HttpServer final : public httplib::Server {
public:
    struct Limits {
        int backlog = 1024;        // connections the kernel holds before we accept them
        int workers = 16;          // threads that handle requests
        int queued = 512;          // complete requests waiting for a worker before more are shed with 503
        int maxConnections = 4096; // open connections; one more is closed on accept
        int readTimeoutMs = 5000;  // for a request's head to arrive once it has begun, and for its body
        int writeTimeoutMs = 5000; // for a reply to be taken by the client
        int keepAliveMs = 5000;    // an idle connection is closed after this long
        int keepAliveMax = 1000;   // requests on one connection, then it is closed
    };

    explicit HttpServer(const Limits& limits);
    ~HttpServer() override;

    // Binds to `host`:`port`, or to a free port when `port` is 0. Returns the port, or -1.
    int bindTo(const std::string& host, int port);
    // Serves until stop(); the requests that were read by then are answered first. False when it could not.
    bool serve();
    // Any thread, any time (a stop before serve() starts makes serve() return at once).
    void stop();
    bool serving() const { return serving_; }
    // On a worker thread, inside a handler or the logger: when the request being handled had been read
    // in full (its wait for a worker counts toward its time).
    static std::chrono::steady_clock::time_point requestStart();

    struct Conn;

private:
    void pollLoop();
    void work();
    void accept();
    void readable(Conn* c);
    void dispatch(Conn* c);
    void handBack(Conn* c);
    void closeConn(Conn* c);
    void sweep();
    void wake();

    const Limits limits_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> serving_{false};

    // Owned by the poll thread: connections waiting for their next request, or for the rest of its head.
    std::unordered_set<Conn*> waiting_;
    int open_ = 0;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Conn*> queue_;     // complete requests for the workers
    std::vector<Conn*> returned_; // connections the workers are done with, back to the poll thread
    int busy_ = 0;                // workers handling a request
    bool pollDone_ = false;       // the poll thread has let every connection go: workers may end
    std::vector<std::thread> workers_;
};

}  // namespace blib::server
