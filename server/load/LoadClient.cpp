// blib-server-load: a bounded load on blib-server instances on this machine's loopback, for measuring.
// Each client is a thread with one kept-alive connection to one instance (clients spread over the ports
// in turn), sending requests back to back until the time is up. Prints one JSON object: requests,
// requests per second, latency percentiles, errors, and for /verify_coupon the accepted redemptions.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "usage: blib-server-load --ports P[,P...] [--seconds S] [--clients N] [--path /now | --coupon CODE]\n"
    "                        [--tag T] [--accepted FILE]\n"
    "  loads 127.0.0.1 only; S at most 600, N at most 1000. With --coupon every request redeems CODE for a\n"
    "  device of its own (T-client-n); --accepted FILE lists the devices whose redemption was accepted.\n";

struct Client {
    std::vector<uint32_t> micros;  // latency of each answered request
    long errors = 0;               // no reply, or a status other than 200
    long accepted = 0;
    std::vector<std::string> acceptedDevices;
};

int parse(const std::string& s, int lo, int hi) {
    int v = -1;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return -1;
    return v;
}

// What the command line asks for.
struct Load {
    std::vector<int> ports;
    int seconds = 30, clients = 48;
    std::string path = "/now", coupon, tag = "load", acceptedFile;
};

// "P,P,...": false when one is not a port.
bool parsePorts(const std::string& list, std::vector<int>& ports) {
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const int p = parse(list.substr(at, comma - at), 1, 65535);
        if (p < 0) return false;
        ports.push_back(p);
        at = comma + 1;
    }
    return true;
}

// Returns -1 to go on, or the exit code (the usage printed).
int parseArgs(int argc, char** argv, Load& load) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--ports" && has) {
            if (!parsePorts(argv[++i], load.ports)) return std::fputs(kUsage, stderr), 2;
        } else if (a == "--seconds" && has) {
            load.seconds = parse(argv[++i], 1, 600);
        } else if (a == "--clients" && has) {
            load.clients = parse(argv[++i], 1, 1000);
        } else if (a == "--path" && has) {
            load.path = argv[++i];
        } else if (a == "--coupon" && has) {
            load.coupon = argv[++i];
        } else if (a == "--tag" && has) {
            load.tag = argv[++i];
        } else if (a == "--accepted" && has) {
            load.acceptedFile = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return a == "--help" ? 0 : 2;
        }
    }
    if (load.ports.empty() || load.seconds < 0 || load.clients < 0) return std::fputs(kUsage, stderr), 2;
    return -1;
}

// Client number `c`: requests back to back on one connection until `end`.
void runClient(const Load& load, int c, Clock::time_point end, Client& r) {
    httplib::Client cli("127.0.0.1", load.ports[static_cast<std::size_t>(c) % load.ports.size()]);
    cli.set_keep_alive(true);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(10, 0);
    const bool redeem = !load.coupon.empty();
    for (long n = 0; Clock::now() < end; ++n) {
        std::string device, target = load.path;
        if (redeem) {
            device = load.tag + "-" + std::to_string(c) + "-" + std::to_string(n);
            target = "/verify_coupon?devId=" + device + "&vcode=" + load.coupon;
        }
        const auto t0 = Clock::now();
        auto res = cli.Get(target.c_str());
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        if (!res || res->status != 200) {
            ++r.errors;
            // A refused connection fails at once: do not spin on an instance that is gone.
            if (!res) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        r.micros.push_back(static_cast<uint32_t>(us));
        if (redeem && res->body.rfind("{\"state\":0,", 0) == 0) {
            ++r.accepted;
            if (!load.acceptedFile.empty()) r.acceptedDevices.push_back(device);
        }
    }
}

// Writes the accepted devices, if asked, and prints the JSON line.
void report(const Load& load, const std::vector<Client>& results, double elapsed) {
    std::vector<uint32_t> all;
    long errors = 0, accepted = 0;
    for (const Client& r : results) {
        all.insert(all.end(), r.micros.begin(), r.micros.end());
        errors += r.errors;
        accepted += r.accepted;
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        if (all.empty()) return 0.0;
        const std::size_t i = std::min(all.size() - 1, static_cast<std::size_t>(p * static_cast<double>(all.size())));
        return all[i] / 1000.0;
    };
    if (!load.acceptedFile.empty()) {
        std::ofstream out(load.acceptedFile);
        for (const Client& r : results)
            for (const std::string& d : r.acceptedDevices) out << d << '\n';
    }
    std::printf("{\"target\":\"%s\",\"instances\":%zu,\"clients\":%d,\"seconds\":%.1f,\"requests\":%zu,"
                "\"per_second\":%.0f,\"p50_ms\":%.2f,\"p99_ms\":%.2f,\"max_ms\":%.2f,\"errors\":%ld",
                load.coupon.empty() ? load.path.c_str() : "/verify_coupon", load.ports.size(), load.clients, elapsed,
                all.size(), static_cast<double>(all.size()) / elapsed, pct(0.50), pct(0.99),
                all.empty() ? 0.0 : all.back() / 1000.0, errors);
    if (!load.coupon.empty()) std::printf(",\"accepted\":%ld", accepted);
    std::printf("}\n");
}

}  // namespace

int main(int argc, char** argv) {
    Load load;
    if (int code = parseArgs(argc, argv, load); code >= 0) return code;
    std::vector<Client> results(static_cast<std::size_t>(load.clients));
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(load.seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < load.clients; ++c)
        threads.emplace_back([&load, c, end, &results] { runClient(load, c, end, results[static_cast<std::size_t>(c)]); });
    for (auto& t : threads) t.join();
    report(load, results, std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}
