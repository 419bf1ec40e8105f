// blib-server: the game server the game's `server_url` points at, and its coupon administration.
#include <cjson/cJSON.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/CouponStore.h"
#include "server/GameServer.h"

using blib::server::CouponStore;
using blib::server::GameServer;

namespace {

const char* const kUsage =
    "usage:\n"
    "  blib-server --port P --db FILE [--host ADDR] [--clock T]\n"
    "      serve on ADDR:P (default 127.0.0.1; P 0 picks a free port); --clock T (or BLIB_SERVER_CLOCK=T)\n"
    "      answers every /now with T and judges expiry at T\n"
    "  blib-server --db FILE coupon add CODE --kind K [--uses N] [--expires EPOCH] --reward TYPE:NUM ...\n"
    "      TYPE 1..6 items, 7 lives, 8 coins; one use unless --uses is given; EPOCH 0 = never expires\n"
    "  blib-server --db FILE coupon list\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "blib-server: %s\n%s", why.c_str(), kUsage);
    return 2;
}

template <typename T>
std::optional<T> number(std::string_view s) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<CouponStore::Reward> reward(std::string_view s) {
    const auto colon = s.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto type = number<int>(s.substr(0, colon));
    auto num = number<int>(s.substr(colon + 1));
    if (!type || !num) return std::nullopt;
    return CouponStore::Reward{*type, *num};
}

struct Options {
    std::string db;
    std::string host = "127.0.0.1";
    std::optional<int> port;
    std::optional<int64_t> clock;
    std::vector<std::string> rest;  // the command after the options
};

int couponAdd(CouponStore& store, const std::vector<std::string>& args) {
    if (args.size() < 3) return usage("coupon add needs a CODE");
    CouponStore::Coupon c;
    c.code = args[2];
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--kind" && hasValue) {
            c.kind = args[++i];
        } else if (a == "--uses" && hasValue) {
            auto v = number<int64_t>(args[++i]);
            if (!v) return usage("--uses takes a whole number");
            c.uses = *v;
        } else if (a == "--expires" && hasValue) {
            auto v = number<int64_t>(args[++i]);
            if (!v) return usage("--expires takes seconds since the epoch");
            c.expires = *v;
        } else if (a == "--reward" && hasValue) {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                auto r = reward(args[++i]);
                if (!r) return usage("a reward is TYPE:NUM, e.g. 8:100");
                c.rewards.push_back(*r);
            }
        } else {
            return usage("unexpected '" + a + "'");
        }
    }
    std::string error;
    if (!store.add(c, &error)) {
        std::fprintf(stderr, "blib-server: coupon not added: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int couponList(CouponStore& store) {
    std::vector<CouponStore::Coupon> coupons;
    std::string error;
    if (!store.list(coupons, &error)) {
        std::fprintf(stderr, "blib-server: %s\n", error.c_str());
        return 1;
    }
    // One JSON object a line: codes may hold spaces and any other character.
    for (const auto& c : coupons) {
        std::unique_ptr<cJSON, decltype(&cJSON_Delete)> o(cJSON_CreateObject(), cJSON_Delete);
        cJSON_AddStringToObject(o.get(), "code", c.code.c_str());
        cJSON_AddStringToObject(o.get(), "kind", c.kind.c_str());
        cJSON_AddNumberToObject(o.get(), "uses", static_cast<double>(c.uses));
        cJSON_AddNumberToObject(o.get(), "uses_left", static_cast<double>(c.usesLeft));
        cJSON_AddNumberToObject(o.get(), "expires", static_cast<double>(c.expires));
        cJSON* rewards = cJSON_AddArrayToObject(o.get(), "rewards");
        for (const auto& r : c.rewards) {
            cJSON* item = cJSON_CreateObject();
            cJSON_AddNumberToObject(item, "reward_type", r.type);
            cJSON_AddNumberToObject(item, "reward_num", r.num);
            cJSON_AddItemToArray(rewards, item);
        }
        char* text = cJSON_PrintUnformatted(o.get());
        std::printf("%s\n", text);
        cJSON_free(text);
    }
    return 0;
}

int serve(CouponStore& store, const Options& o) {
    const std::optional<int64_t> fixed = o.clock;
    GameServer server(store, [fixed] { return fixed ? *fixed : static_cast<int64_t>(std::time(nullptr)); });

    // SIGINT and SIGTERM stop the server from a thread of their own (stop() is not signal-safe).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const int port = server.bind(o.host, *o.port);
    if (port < 0) {
        std::fprintf(stderr, "blib-server: cannot listen on %s:%d\n", o.host.c_str(), *o.port);
        return 1;
    }
    // Tests read this line to learn the port.
    std::printf("blib-server listening on http://%s:%d\n", o.host.c_str(), port);
    std::fflush(stdout);

    std::atomic<bool> listenEnded{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // A stop() before the accept loop runs would be lost.
        while (!listenEnded && !server.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.stop();
    });
    const bool ok = server.listen();
    listenEnded = true;
    // Wakes the stopper if listen() ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const char* env = std::getenv("BLIB_SERVER_CLOCK"); env && *env) {
        o.clock = number<int64_t>(env);
        if (!o.clock) return usage("BLIB_SERVER_CLOCK must be seconds since the epoch");
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--db" && hasValue) {
            o.db = argv[++i];
        } else if (a == "--host" && hasValue) {
            o.host = argv[++i];
        } else if (a == "--port" && hasValue) {
            o.port = number<int>(argv[++i]);
            if (!o.port || *o.port < 0 || *o.port > 65535) return usage("--port takes 0 to 65535");
        } else if (a == "--clock" && hasValue) {
            o.clock = number<int64_t>(argv[++i]);
            if (!o.clock || *o.clock < 0) return usage("--clock takes seconds since the epoch");
        } else if (a.rfind("--", 0) == 0) {
            return usage("unknown option '" + a + "'");
        } else {
            o.rest.assign(argv + i, argv + argc);
            break;
        }
    }
    if (o.db.empty()) return usage("--db FILE is required");

    CouponStore store(o.db);
    std::string error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "blib-server: cannot open the database %s\n", error.c_str());
        return 1;
    }
    if (o.rest.empty()) {
        if (!o.port) return usage("--port P is required to serve");
        return serve(store, o);
    }
    if (o.rest[0] != "coupon" || o.rest.size() < 2) return usage("unknown command '" + o.rest[0] + "'");
    if (o.rest[1] == "add") return couponAdd(store, o.rest);
    if (o.rest[1] == "list" && o.rest.size() == 2) return couponList(store);
    return usage("coupon add or coupon list");
}
