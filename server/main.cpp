// blib-server: the game server the game's `server_url` points at, and its coupon administration.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "blib/Version.h"
#include "server/CouponJson.h"
#include "server/CouponStore.h"
#include "server/GameServer.h"

using blib::server::CouponJson;
using blib::server::CouponStore;
using blib::server::GameServer;

namespace {

// Serves the game's coupon requests over HTTP, or runs one coupon command against the same
// database and exits. main() reads the options up to the first word that is not one, opens the
// store, and then hands it to serve() or to one of the coupon functions. Those functions borrow
// the store, which main() owns until they return, and their result becomes the exit code: 0 for
// success, 1 for work that failed, 2 for a wrong command line.
const char* const kUsage =
    "usage:\n"
    "  blib-server --port P --db DB [--host ADDR] [--clock T] [--workers N] [--queue N]\n"
    "      [--db-pool N] [--access-log stderr|off]\n"
    "      serve on ADDR:P (default 127.0.0.1; P 0 picks a free port); --clock T (or BLIB_SERVER_CLOCK=T)\n"
    "      answers every /now with T and judges expiry at T\n"
    "  blib-server --db DB coupon add CODE --kind K [--uses N] [--expires EPOCH] --reward TYPE:NUM ...\n"
    "      TYPE 1..6 items, 7 lives, 8 coins; one use unless --uses is given; EPOCH 0 = never expires\n"
    "  blib-server --db DB coupon list\n"
    "  blib-server --db DB coupon export [FILE]    every coupon with its redemptions, one JSON line each\n"
    "  blib-server --db DB coupon import [FILE]    what export wrote, into DB (all or nothing)\n"
    "  DB is a SQLite file (made if missing) or postgresql://USER@HOST:PORT/DATABASE\n"
    "  blib-server --help | --version\n";

// Returns the exit code as well as printing, so a caller can reject its arguments with a single
// return statement.
int usage(const std::string& why) {
    std::fprintf(stderr, "blib-server: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts the text only if all of it is one number that fits T: "12x", " 12", "+12" and the empty
// string all give nullopt, and so does an overflow. Callers can therefore tell a wrong value from
// a real 0.
template <typename T>
std::optional<T> number(std::string_view s) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Splits at the first colon, so "8:100" gives type 8 and number 100, while "8:1:2" fails because
// "1:2" is not a whole number. Only the form is checked here, not whether the type exists.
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
    // Optional because 0 is a valid port (pick a free one), so it cannot also mean that none was
    // given.
    std::optional<int> port;
    std::optional<int64_t> clock;
    int workers = 16;
    int queued = 512;
    int dbPool = 8;
    bool accessLog = true;
    std::vector<std::string> rest;  // the command after the options
};

// The arguments still begin with the words "coupon" and "add", which is why CODE is at index 2 and
// the options start at 3.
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
            // One --reward takes every following argument up to the next one that starts with
            // "--": in "--reward 1:5 8:100 --uses 3" it adds two rewards and leaves --uses to the
            // outer loop. A repeated --reward appends to the same list.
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

// Fetches all coupons before the first line is written, so a failed read prints no coupons. The
// caller keeps ownership of the stream.
int couponList(CouponStore& store, bool withRedemptions, std::FILE* out) {
    std::vector<CouponStore::Coupon> coupons;
    std::string error;
    if (!store.list(coupons, withRedemptions, &error)) {
        std::fprintf(stderr, "blib-server: %s\n", error.c_str());
        return 1;
    }
    // One JSON object a line: codes may hold spaces and any other character.
    for (const auto& c : coupons) std::fprintf(out, "%s\n", CouponJson::line(c, withRedemptions).c_str());
    // Output is buffered, so a write error such as a full disk may show only at the flush; it must
    // turn into a failing exit code.
    return std::fflush(out) == 0 ? 0 : 1;
}

int couponExport(CouponStore& store, const std::vector<std::string>& args) {
    if (args.size() > 3) return usage("coupon export takes at most one FILE");
    // The size test has to come first, since args[2] exists only when a FILE was given.
    if (args.size() == 2 || args[2] == "-") return couponList(store, true, stdout);
    std::FILE* f = std::fopen(args[2].c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "blib-server: cannot write %s\n", args[2].c_str());
        return 1;
    }
    const int code = couponList(store, true, f);
    // The file is closed whatever couponList() returned, and a failed close overrides its success,
    // because closing can also report lost data.
    return std::fclose(f) == 0 ? code : 1;
}

// Parses and validates the whole input before the store is touched, then hands over all coupons in
// one importAll() call, so a bad last line leaves the database as it was.
int couponImport(CouponStore& store, const std::vector<std::string>& args) {
    if (args.size() > 3) return usage("coupon import takes at most one FILE");
    std::ifstream file;
    const bool fromStdin = args.size() == 2 || args[2] == "-";
    if (!fromStdin) {
        file.open(args[2]);
        if (!file) {
            std::fprintf(stderr, "blib-server: cannot read %s\n", args[2].c_str());
            return 1;
        }
    }
    std::istream& in = fromStdin ? std::cin : file;
    std::vector<CouponStore::Coupon> coupons;
    std::string line;
    // Blank lines are skipped but still counted, so the number in an error message matches the
    // line in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        std::string error;
        auto c = CouponJson::parse(line, &error);
        if (c) {
            if (auto why = CouponStore::validate(*c)) error = *why;
        }
        // The error text comes from the parser or, for a line that parsed, from validate(); a
        // coupon is kept only when neither objected.
        if (!c || !error.empty()) {
            std::fprintf(stderr, "blib-server: line %d: %s; nothing imported\n", n, error.c_str());
            return 1;
        }
        coupons.push_back(std::move(*c));
    }
    std::string error;
    if (!store.importAll(coupons, &error)) {
        std::fprintf(stderr, "blib-server: nothing imported: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "blib-server: imported %zu coupons\n", coupons.size());
    return 0;
}

int serve(CouponStore& store, const Options& o) {
    const std::optional<int64_t> fixed = o.clock;
    blib::server::HttpServer::Limits limits;
    limits.workers = o.workers;
    limits.queued = o.queued;
    GameServer server(
        store, [fixed] { return fixed ? *fixed : static_cast<int64_t>(std::time(nullptr)); }, limits,
        o.accessLog ? stderr : nullptr);

    // SIGINT and SIGTERM stop the server from a thread of their own (stop() is not signal-safe).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started after this inherit the blocked mask, so a stop signal stays pending until
    // sigwait() takes it. Unblocked in some thread, it would end the process by its default
    // action, without server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const int port = server.bind(o.host, *o.port);
    if (port < 0) {
        std::fprintf(stderr, "blib-server: cannot listen on %s:%d\n", o.host.c_str(), *o.port);
        return 1;
    }
    // Tests read this line to learn the port.
    std::printf("blib-server listening on http://%s:%d\n", o.host.c_str(), port);
    // Standard output to a pipe is fully buffered, so without the flush a reader would wait for
    // the port while listen() blocks.
    std::fflush(stdout);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    const bool ok = server.listen();
    // Wakes the stopper if listen() ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The join comes after the wake-up signal, as the thread handle is valid only until then, and
    // before the return, as the thread uses this function's locals by reference.
    stopper.join();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const char* env = std::getenv("BLIB_SERVER_CLOCK"); env && *env) {
        // Read before the arguments, so that a --clock option replaces the value from the
        // environment.
        o.clock = number<int64_t>(env);
        if (!o.clock) return usage("BLIB_SERVER_CLOCK must be seconds since the epoch");
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("blib-server %s\n", BLIB_VERSION);
            return 0;
        } else if (a == "--db" && hasValue) {
            o.db = argv[++i];
        } else if (a == "--host" && hasValue) {
            o.host = argv[++i];
        } else if (a == "--port" && hasValue) {
            o.port = number<int>(argv[++i]);
            if (!o.port || *o.port < 0 || *o.port > 65535) return usage("--port takes 0 to 65535");
        } else if (a == "--workers" && hasValue) {
            auto v = number<int>(argv[++i]);
            if (!v || *v < 1 || *v > 1024) return usage("--workers takes 1 to 1024");
            o.workers = *v;
        } else if (a == "--queue" && hasValue) {
            auto v = number<int>(argv[++i]);
            if (!v || *v < 1 || *v > 100000) return usage("--queue takes 1 to 100000");
            o.queued = *v;
        } else if (a == "--db-pool" && hasValue) {
            auto v = number<int>(argv[++i]);
            if (!v || *v < 1 || *v > 1024) return usage("--db-pool takes 1 to 1024");
            o.dbPool = *v;
        } else if (a == "--access-log" && hasValue) {
            const std::string v = argv[++i];
            if (v != "off" && v != "stderr") return usage("--access-log takes stderr or off");
            o.accessLog = v == "stderr";
        } else if (a == "--clock" && hasValue) {
            o.clock = number<int64_t>(argv[++i]);
            if (!o.clock || *o.clock < 0) return usage("--clock takes seconds since the epoch");
        } else if (a.rfind("--", 0) == 0) {
            return usage("unknown option '" + a + "'");
        } else {
            // Everything from the first plain word on belongs to the command and is passed on
            // unread, so --kind or --reward reach couponAdd(). Options such as --db must therefore
            // come before "coupon".
            o.rest.assign(argv + i, argv + argc);
            break;
        }
    }
    if (o.db.empty()) return usage("--db FILE is required");
    // This check lets serve() dereference the port; a coupon command needs none.
    if (o.rest.empty() && !o.port) return usage("--port P is required to serve");

    CouponStore::Options storeOptions;
    storeOptions.poolSize = o.dbPool;
    std::string error;
    std::unique_ptr<CouponStore> store = CouponStore::open(o.db, storeOptions, &error);
    if (!store) {
        std::fprintf(stderr, "blib-server: cannot open the database %s\n", error.c_str());
        return 1;
    }
    if (o.rest.empty()) return serve(*store, o);
    if (o.rest[0] != "coupon" || o.rest.size() < 2) return usage("unknown command '" + o.rest[0] + "'");
    if (o.rest[1] == "add") return couponAdd(*store, o.rest);
    if (o.rest[1] == "list" && o.rest.size() == 2) return couponList(*store, false, stdout);
    if (o.rest[1] == "export") return couponExport(*store, o.rest);
    if (o.rest[1] == "import") return couponImport(*store, o.rest);
    return usage("coupon add, list, export or import");
}
