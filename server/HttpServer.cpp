#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace blib::server {
namespace {

using Clock = std::chrono::steady_clock;

thread_local Clock::time_point tRequestStart;

// A request head longer than this is refused; ours are a path, a query of two short values and a few headers.
constexpr std::size_t kMaxHeadBytes = 16384;

const char kBusyReply[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 23\r\n"
    "Retry-After: 1\r\nConnection: close\r\n\r\nserver busy, try again\n";
const char kHeadTooLongReply[] =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

int msUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Best effort, never blocking: for replies given instead of serving the request.
void sendAndForget(int fd, const char* text, std::size_t n) {
    [[maybe_unused]] const ssize_t sent = ::send(fd, text, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void address(const sockaddr_storage& a, std::string& ip, int& port) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
        port = ntohs(v6.sin6_port);
    }
    ip = buf;
}

}  // namespace

struct HttpServer::Conn {
    int fd = -1;
    std::string in;       // bytes read and not yet consumed by a request
    std::size_t pos = 0;  // how far the request being handled has read `in`
    int served = 0;
    bool keep = true;  // false once a worker has answered its last request
    Clock::time_point arrived;   // when its request's head was complete
    Clock::time_point deadline;  // while waiting: when the poll thread gives up on it
};

namespace {

// What httplib reads a request from and writes its reply to: the bytes the poll thread has read first,
// then the socket, each wait bounded by the timeouts.
class ConnStream final : public httplib::Stream {
public:
    ConnStream(HttpServer::Conn& c, int readMs, int writeMs) : c_(c), writeMs_(writeMs) {
        readDeadline_ = Clock::now() + std::chrono::milliseconds(readMs);
    }

    bool is_readable() const override { return c_.pos < c_.in.size() || wait(POLLIN, msUntil(readDeadline_)); }
    bool is_writable() const override { return wait(POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (c_.pos == c_.in.size()) {
            c_.in.clear();
            c_.pos = 0;
            if (!fill()) return -1;
        }
        const std::size_t n = std::min(size, c_.in.size() - c_.pos);
        std::memcpy(ptr, c_.in.data() + c_.pos, n);
        c_.pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(writeMs_);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait(POLLOUT, msUntil(deadline))) return -1;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (getpeername(c_.fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) address(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (getsockname(c_.fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) address(a, ip, port);
    }
    socket_t socket() const override { return c_.fd; }

private:
    bool wait(short events, int ms) const {
        pollfd p{c_.fd, events, 0};
        int rc;
        while ((rc = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
        }
        return rc > 0;
    }

    // More bytes of this request (its body, if any), within the read deadline.
    bool fill() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c_.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c_.in.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (!wait(POLLIN, msUntil(readDeadline_))) return false;
        }
    }

    HttpServer::Conn& c_;
    const int writeMs_;
    Clock::time_point readDeadline_;
};

bool hasCompleteHead(const HttpServer::Conn& c) {
    return c.in.find("\r\n\r\n", c.pos) != std::string::npos || c.in.find("\n\n", c.pos) != std::string::npos;
}

}  // namespace

HttpServer::HttpServer(const Limits& limits) : limits_(limits) {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HttpServer::~HttpServer() {
    stop();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    for (Conn* c : waiting_) {
        ::close(c->fd);
        delete c;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
}

int HttpServer::bindTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int bound = -1;
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, limits_.backlog) != 0) {
            ::close(fd);
            continue;
        }
        sockaddr_storage local{};
        socklen_t len = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        std::string ip;
        address(local, ip, bound);
        listenFd_ = fd;
    }
    freeaddrinfo(found);
    return listenFd_ >= 0 ? bound : -1;
}

std::chrono::steady_clock::time_point HttpServer::requestStart() { return tRequestStart; }

void HttpServer::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void HttpServer::stop() {
    stopping_ = true;
    if (wakeFd_ >= 0) wake();
    ready_.notify_all();
}

bool HttpServer::serve() {
    if (listenFd_ < 0 || epollFd_ < 0 || wakeFd_ < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the listening socket
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev) != 0) return false;
    ev.data.ptr = &wakeFd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) return false;
    serving_ = true;
    for (int i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { work(); });
    pollLoop();
    for (auto& w : workers_) w.join();
    workers_.clear();
    serving_ = false;
    return true;
}

void HttpServer::pollLoop() {
    epoll_event events[128];
    bool listening = true;
    for (;;) {
        if (stopping_ && listening) {
            // What clients sent before the stop is still answered: connections the kernel has queued are
            // taken and every connection's bytes read; a complete request goes to a worker, the rest are
            // let go (they were not in flight), and no connection is taken after this.
            accept();
            epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
            ::close(listenFd_);
            listenFd_ = -1;
            listening = false;
            for (Conn* c : std::vector<Conn*>(waiting_.begin(), waiting_.end())) readable(c);
            for (Conn* c : std::vector<Conn*>(waiting_.begin(), waiting_.end())) closeConn(c);
        }
        if (!listening) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty() && busy_ == 0 && returned_.empty()) break;
        }
        const int n = epoll_wait(epollFd_, events, 128, 100);
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == nullptr) {
                accept();
            } else if (tag == &wakeFd_) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
            } else {
                readable(static_cast<Conn*>(tag));
            }
        }
        std::vector<Conn*> back;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            back.swap(returned_);
        }
        for (Conn* c : back) handBack(c);
        sweep();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pollDone_ = true;
    }
    ready_.notify_all();
}

void HttpServer::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN: all taken; other errors (out of descriptors) wait for the next round
        if (open_ >= limits_.maxConnections) {
            sendAndForget(fd, kBusyReply, sizeof kBusyReply - 1);
            ::close(fd);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto* c = new Conn;
        c->fd = fd;
        // A new connection may stay silent as long as an idle one.
        c->deadline = Clock::now() + std::chrono::milliseconds(limits_.keepAliveMs);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.ptr = c;
        if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            delete c;
            continue;
        }
        ++open_;
        waiting_.insert(c);
    }
}

void HttpServer::readable(Conn* c) {
    const bool wasEmpty = c->in.size() == c->pos;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
            c->in.append(buf, static_cast<std::size_t>(n));
            if (c->in.size() - c->pos > kMaxHeadBytes) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The client closed (or failed): nothing more will come.
        if (!hasCompleteHead(*c)) {
            closeConn(c);
            return;
        }
        break;
    }
    if (hasCompleteHead(*c)) {
        dispatch(c);
        return;
    }
    if (c->in.size() - c->pos > kMaxHeadBytes) {
        sendAndForget(c->fd, kHeadTooLongReply, sizeof kHeadTooLongReply - 1);
        closeConn(c);
        return;
    }
    // A head has begun: the rest must come within the read timeout, however slowly it trickles.
    if (wasEmpty && c->in.size() > c->pos)
        c->deadline = Clock::now() + std::chrono::milliseconds(limits_.readTimeoutMs);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = c;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, c->fd, &ev) != 0) closeConn(c);
}

void HttpServer::dispatch(Conn* c) {
    waiting_.erase(c);
    c->arrived = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (static_cast<int>(queue_.size()) < limits_.queued) {
            queue_.push_back(c);
            ready_.notify_one();
            return;
        }
    }
    sendAndForget(c->fd, kBusyReply, sizeof kBusyReply - 1);
    waiting_.insert(c);  // closeConn takes it out again
    closeConn(c);
}

void HttpServer::handBack(Conn* c) {
    if (stopping_ || !c->keep) {
        waiting_.insert(c);
        closeConn(c);
        return;
    }
    waiting_.insert(c);
    if (hasCompleteHead(*c)) {  // pipelined: the next request was read along with the last one
        dispatch(c);
        return;
    }
    c->deadline = Clock::now() +
                  std::chrono::milliseconds(c->in.size() > c->pos ? limits_.readTimeoutMs : limits_.keepAliveMs);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = c;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, c->fd, &ev) != 0) closeConn(c);
}

void HttpServer::closeConn(Conn* c) {
    waiting_.erase(c);
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
    ::close(c->fd);
    delete c;
    --open_;
}

void HttpServer::sweep() {
    const auto now = Clock::now();
    std::vector<Conn*> late;
    for (Conn* c : waiting_)
        if (c->deadline <= now) late.push_back(c);
    for (Conn* c : late) closeConn(c);
}

void HttpServer::work() {
    for (;;) {
        Conn* c = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || pollDone_; });
            if (queue_.empty()) return;
            c = queue_.front();
            queue_.pop_front();
            ++busy_;
        }
        {
            tRequestStart = c->arrived;
            ConnStream stream(*c, limits_.readTimeoutMs, limits_.writeTimeoutMs);
            ++c->served;
            const bool last = stopping_ || c->served >= limits_.keepAliveMax;
            bool closed = false;
            const bool ok = process_request(stream, last, closed, nullptr);
            c->keep = ok && !closed && !last;
            // What this request read is done with; a pipelined request may follow in the same bytes.
            c->in.erase(0, c->pos);
            c->pos = 0;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
            returned_.push_back(c);
        }
        wake();
    }
}

}  // namespace blib::server
