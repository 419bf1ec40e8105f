/*
 * Runs HTTP GETs on a worker thread and hands their replies back on the caller's thread. get()
 * keeps the callback on its own side under an id and queues a Transfer; the worker drives it
 * through curl and posts a Completion with the same id, which dispatchCompleted() matches to the
 * callback. The queues, flags and in-flight count shared by the two threads are guarded by one
 * mutex, while the curl transfers are touched by the worker alone. The worker starts with the
 * first request and ends when the client is destroyed.
 */
#include "engine/platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace blib {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Replies from our servers are a few hundred bytes; this only stops a broken or hostile peer from filling
// memory.
constexpr std::size_t kMaxBodyBytes = 8u << 20;
// Extra time the deterministic mode waits beyond a request's own time-outs before giving up on it; curl
// enforces the time-outs itself, so this only covers scheduling delays.
constexpr auto kWaitGrace = std::chrono::milliseconds(1000);

void globalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl holds raw pointers to this object and its error buffer while the transfer runs, so it lives
// behind a unique_ptr: the vector of running transfers may reallocate without moving it.
struct Transfer {
    uint64_t id = 0;
    std::string url;
    HttpClient::Timeouts timeouts;
    CURL* easy = nullptr;
    std::string body;
    bool bodyTooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Completion {
    uint64_t id;
    HttpClient::Response response;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so the stored body never exceeds the limit, whatever length the
    // server announces.
    if (t->body.size() + n > kMaxBodyBytes) {
        t->bodyTooLarge = true;
        return 0;  // makes curl abort with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

struct HttpClient::Impl {
    // Main thread only: the callbacks of requests not yet handed out. A reply whose id is no longer here
    // was cancelled and is dropped. Keeping them off the worker means no callback (and nothing it holds)
    // is ever run or destroyed there.
    std::unordered_map<uint64_t, Callback> callbacks;
    uint64_t nextId = 1;
    bool waitForReplies = false;

    std::mutex mutex;
    std::condition_variable completedCv;
    std::deque<std::unique_ptr<Transfer>> queued;  // sent, not yet taken by the worker
    std::deque<Completion> completed;              // finished, waiting for dispatchCompleted()
    std::size_t inFlight = 0;                      // queued + running on the worker
    SteadyClock::time_point waitDeadline{};        // latest time-out of any request sent
    bool cancelRequested = false;
    bool stopRequested = false;

    CURLM* multi = nullptr;
    std::thread worker;

    void start();
    void stop();
    // Called from the main thread while the worker may be using the same handle;
    // curl_multi_wakeup() is the multi call that allows this. Before the first request there is no
    // handle and nothing to wake.
    void wake() {
        if (multi) curl_multi_wakeup(multi);
    }
    void run();
    void begin(std::vector<std::unique_ptr<Transfer>>& running, std::unique_ptr<Transfer> t);
    void finish(std::vector<std::unique_ptr<Transfer>>& running, CURL* easy, CURLcode code);
    void abortAll(std::vector<std::unique_ptr<Transfer>>& running);
};

void HttpClient::Impl::start() {
    if (worker.joinable()) return;
    // Created before the thread, because run() uses it at once.
    multi = curl_multi_init();
    worker = std::thread([this] { run(); });
}

// The order matters: the flag is set under the lock, the worker is woken so that it need not sit
// out its poll, and the handle is freed only after the join, since the worker uses it until then.
void HttpClient::Impl::stop() {
    if (!worker.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    wake();
    worker.join();
    curl_multi_cleanup(multi);
    multi = nullptr;
}

void HttpClient::Impl::begin(std::vector<std::unique_ptr<Transfer>>& running, std::unique_ptr<Transfer> t) {
    CURL* easy = curl_easy_init();
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for time-outs, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t->timeouts.connectMs));
    // curl counts this limit from the start of the transfer, connecting included, so the two
    // allowances are added: 5000 + 5000 gives 10000 ms. A quick connection leaves the reply more
    // than readMs.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(t->timeouts.connectMs) + static_cast<long>(t->timeouts.readMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_multi_add_handle(multi, easy);
    running.push_back(std::move(t));
}

void HttpClient::Impl::finish(std::vector<std::unique_ptr<Transfer>>& running, CURL* easy, CURLcode code) {
    auto it = std::find_if(running.begin(), running.end(), [easy](const auto& t) { return t->easy == easy; });
    if (it == running.end()) return;
    // Ownership moves to this function, so the body and error buffer outlive the removal from the
    // list and are still valid when curl cleans up the handle.
    std::unique_ptr<Transfer> t = std::move(*it);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);

    Response r;
    r.succeeded = code == CURLE_OK;
    r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    // A 404 also lands here, with its status and body; success only means that the transfer
    // completed.
    if (r.succeeded) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(t->body);
    } else {
        // The size limit is named first because curl itself would report only a write error. Its
        // own message comes next, and the generic text for the code serves when that buffer is
        // empty.
        r.error = t->bodyTooLarge ? "reply body too large"
                  : t->errorBuffer[0] ? t->errorBuffer
                                      : curl_easy_strerror(code);
    }
    curl_easy_cleanup(easy);

    // The reply is stored and the count lowered under one lock, so a waiter that sees zero in
    // flight also finds every reply in the queue.
    std::lock_guard lock(mutex);
    completed.push_back({t->id, std::move(r)});
    --inFlight;
    completedCv.notify_all();
}

// Posts no Completion for what it ends, but still lowers the count and notifies, or a waiting
// dispatchCompleted() would sit until its deadline.
void HttpClient::Impl::abortAll(std::vector<std::unique_ptr<Transfer>>& running) {
    for (auto& t : running) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    std::lock_guard lock(mutex);
    inFlight -= running.size();
    running.clear();
    completedCv.notify_all();
}

void HttpClient::Impl::run() {
    std::vector<std::unique_ptr<Transfer>> running;
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        bool cancel = false;
        {
            std::lock_guard lock(mutex);
            if (stopRequested) break;
            cancel = cancelRequested;
            cancelRequested = false;
            // Takes the whole queue at once, so the lock is not held during curl's work and get()
            // is never held up by the network.
            fresh.swap(queued);
        }
        // Everything running now was sent before the cancel; what was queued after it is fresh.
        if (cancel) abortAll(running);
        for (auto& t : fresh) begin(running, std::move(t));

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        // finish() gets the handle and result by value, because the message is no longer valid
        // once the handle has been removed.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finish(running, msg->easy_handle, msg->data.result);

        // Sleeps until there is socket activity, a wake() or one second has passed. A wake() that
        // arrives before the poll begins makes it return at once, so a request queued after the
        // swap above is not left waiting.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    abortAll(running);
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) { globalInitOnce(); }

HttpClient::~HttpClient() { impl_->stop(); }

namespace {
std::unique_ptr<HttpClient>& sharedClient() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
}  // namespace

HttpClient* HttpClient::getInstance() {
    auto& c = sharedClient();
    if (!c) c = std::make_unique<HttpClient>();
    return c.get();
}

void HttpClient::destroyInstance() { sharedClient().reset(); }

void HttpClient::get(const std::string& url, Callback callback, Timeouts timeouts) {
    auto t = std::make_unique<Transfer>();
    t->id = impl_->nextId++;
    t->url = url;
    t->timeouts = timeouts;
    // Stored before the transfer is queued, so a reply cannot arrive ahead of its callback.
    impl_->callbacks.emplace(t->id, std::move(callback));
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeouts.connectMs) +
                          std::chrono::milliseconds(timeouts.readMs) + kWaitGrace;
    impl_->start();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queued.push_back(std::move(t));
        ++impl_->inFlight;
        // Only ever moves later, so a request with short time-outs does not cut the wait for an
        // earlier, slower one. The defaults give 5 + 5 + 1 = 11 s from now.
        impl_->waitDeadline = std::max(impl_->waitDeadline, deadline);
    }
    impl_->wake();
}

void HttpClient::get(const std::string& url, Callback callback) { get(url, std::move(callback), Timeouts{}); }

void HttpClient::dispatchCompleted() {
    if (impl_->callbacks.empty()) return;
    std::deque<Completion> ready;
    {
        std::unique_lock lock(impl_->mutex);
        if (impl_->waitForReplies)
            impl_->completedCv.wait_until(lock, impl_->waitDeadline, [this] { return impl_->inFlight == 0; });
        // Callbacks run on this private batch with the mutex released; they may call get() or
        // cancelAll(), which lock it again.
        ready.swap(impl_->completed);
    }
    for (Completion& c : ready) {
        auto it = impl_->callbacks.find(c.id);
        if (it == impl_->callbacks.end()) continue;
        // Moved out and erased before the call, since the callback may change the map by sending
        // or cancelling, and pending() should no longer count it.
        Callback cb = std::move(it->second);
        impl_->callbacks.erase(it);
        if (cb) cb(c.response);
    }
}

void HttpClient::setWaitForReplies(bool wait) { impl_->waitForReplies = wait; }

bool HttpClient::waitForReplies() const { return impl_->waitForReplies; }

void HttpClient::cancelAll() {
    {
        std::lock_guard lock(impl_->mutex);
        // Only the queued share is taken off here; the worker takes off the running share in
        // abortAll(). With 2 queued and 3 running the count goes from 5 to 3 now and to 0 later.
        impl_->inFlight -= impl_->queued.size();
        impl_->queued.clear();
        impl_->completed.clear();
        impl_->cancelRequested = true;
    }
    impl_->wake();
    // A transfer may still finish before the worker sees the flag; with its callback gone,
    // dispatchCompleted() drops that reply.
    impl_->callbacks.clear();
}

std::size_t HttpClient::pending() const { return impl_->callbacks.size(); }

}  // namespace blib
