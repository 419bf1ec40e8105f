#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace blib::test {

// A tiny game server stand-in on a free loopback port, with replies the real one never gives.
class FakeServer final {
public:
    FakeServer() {
        auto text = [this](const char* path, int status, std::string body) {
            http_.Get(path, [this, status, body](const httplib::Request&, httplib::Response& res) {
                ++requests;
                res.status = status;
                res.set_content(body, "text/plain");
            });
        };
        text("/now", 200, "1700000003");
        text("/digits", 200, "1700000000");
        text("/blank", 200, "1700000000 ");
        text("/newline", 200, "1700000000\n");
        text("/empty", 200, "");
        text("/spaced", 200, " 1700000001");
        text("/missing", 404, "1700000000");
        text("/broken", 500, "1700000000");
        // A server whose database is held up answers at once that it is busy.
        text("/busy/verify_coupon", 503, "server busy, try again\n");
        // Answers with what arrived, so that a test can see the values survived the trip.
        http_.Get("/verify_coupon", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            res.set_content("devId=" + req.get_param_value("devId") + "|vcode=" + req.get_param_value("vcode") +
                                "|count=" + std::to_string(req.params.size()),
                            "text/plain");
        });
        // Never answers in time; gives up when the fake closes so that stopping it does not wait.
        http_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            for (int i = 0; i < 1000 && !closing_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("1700000000", "text/plain");
        });
        http_.Get("/delay", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            res.set_content("1700000002", "text/plain");
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeServer() {
        closing_ = true;
        http_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> requests{0};

private:
    httplib::Server http_;
    std::atomic<bool> closing_{false};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace blib::test
