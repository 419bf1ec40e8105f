#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace blib::server {

// At most `size` database connections, made when first needed and lent to one thread at a time. A
// borrower waits a bounded time for a free one: a server thread must answer before the game gives up.
template <typename Conn>
class ConnectionPool final {
public:
    using Make = std::function<std::unique_ptr<Conn>()>;  // nullptr when the database cannot be reached

    // Hands the connection back when it goes. A borrower that finds the connection broken calls
    // discard(), and the next borrower gets a fresh one.
    class Lease final {
    public:
        Lease() = default;
        Lease(ConnectionPool* pool, std::unique_ptr<Conn> conn) : pool_(pool), conn_(std::move(conn)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) { o.pool_ = nullptr; }
        Lease& operator=(Lease&& o) noexcept {
            if (this != &o) {
                release();
                pool_ = o.pool_;
                conn_ = std::move(o.conn_);
                o.pool_ = nullptr;
            }
            return *this;
        }
        ~Lease() { release(); }
        explicit operator bool() const { return conn_ != nullptr; }
        Conn* operator->() const { return conn_.get(); }
        Conn& operator*() const { return *conn_; }
        void discard() { conn_.reset(); }

    private:
        void release() {
            if (pool_) pool_->giveBack(std::move(conn_));
            pool_ = nullptr;
        }

        ConnectionPool* pool_ = nullptr;
        std::unique_ptr<Conn> conn_;
    };

    ConnectionPool(int size, Make make) : size_(size < 1 ? 1 : size), make_(std::move(make)) {}

    // An empty lease when none came free within `waitMs` or a new connection could not be made.
    Lease borrow(int waitMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (idle_.empty() && lent_ >= size_) {
            if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() && lent_ >= size_)
                return {};
        }
        ++lent_;
        if (!idle_.empty()) {
            std::unique_ptr<Conn> conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(conn));
        }
        lock.unlock();
        std::unique_ptr<Conn> conn = make_();
        if (!conn) {
            giveBack(nullptr);
            return {};
        }
        return Lease(this, std::move(conn));
    }

private:
    void giveBack(std::unique_ptr<Conn> conn) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --lent_;
            if (conn) idle_.push_back(std::move(conn));
        }
        freed_.notify_one();
    }

    const int size_;
    Make make_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Conn>> idle_;
    int lent_ = 0;  // connections out with borrowers, or being made for one
};

}  // namespace blib::server
