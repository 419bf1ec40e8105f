#include "server/GameServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/JsonText.h"

namespace blib::server {
namespace {

// The landing pages only show text; nothing on them needs to load or run anything.
void setPageHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_header("X-Content-Type-Options", "nosniff");
}

const char* const kStyle =
    "<style>body{font-family:sans-serif;background:#bfe8ff;color:#23406b;text-align:center;margin:0;"
    "padding:3em 1em}h1{font-size:2.2em;margin:.2em}.card{display:inline-block;background:#fff;"
    "border-radius:24px;padding:1.5em 2.5em;box-shadow:0 6px 0 #7fb6e0}.stars{font-size:3em;"
    "color:#f5b800;letter-spacing:.1em}.row{font-size:1.3em;margin:.4em}b{color:#e2577a}</style>";

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width,initial-scale=1\"><title>" +
           title + "</title>" + kStyle + "</head><body><div class=\"card\">" + body +
           "</div></body></html>";
}

// A query value cut to what a page shows, without splitting a UTF-8 sequence.
std::string shownValue(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return {};
    std::string v = req.get_param_value(name);
    if (v.size() <= GameServer::kMaxShownValueBytes) return v;
    std::size_t n = GameServer::kMaxShownValueBytes;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    v.resize(n);
    return v;
}

}  // namespace

GameServer::GameServer(CouponStore& store, Now now, const HttpServer::Limits& limits, std::FILE* accessLog)
    : store_(store), now_(std::move(now)), accessLog_(accessLog), http_(limits) {
    route();
}

std::string GameServer::htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string GameServer::couponReplyJson(const CouponStore::Redemption& r) {
    std::string json = "{\"state\":" + std::to_string(static_cast<int>(r.state));
    if (r.state == CouponStore::ACCEPTED) {
        json += ",\"rewards\":[";
        for (std::size_t i = 0; i < r.rewards.size(); ++i) {
            if (i) json += ',';
            json += "{\"reward_type\":" + std::to_string(r.rewards[i].type) +
                    ",\"reward_num\":" + std::to_string(r.rewards[i].num) + "}";
        }
        json += ']';
    }
    return json + "}";
}

void GameServer::route() {
    // Only GETs with a query are served; nothing needs a body.
    http_.set_payload_max_length(4096);
    // The path only: queries carry coupon codes, which do not belong in a log.
    if (accessLog_) http_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        logRequest(req, res);
    });

    http_.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
    http_.Get("/readyz", [this](const httplib::Request&, httplib::Response& res) {
        if (store_.ready()) {
            res.set_content("ok\n", "text/plain");
        } else {
            res.status = 503;
            res.set_content("the database does not answer\n", "text/plain");
        }
    });

    http_.Get("/now", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::to_string(now_()), "text/plain");
    });
    http_.Get("/verify_coupon",
              [this](const httplib::Request& req, httplib::Response& res) { verifyCoupon(req, res); });
    http_.Get("/share/signed.html", [](const httplib::Request&, httplib::Response& res) {
        setPageHeaders(res);
        res.set_content(page("blib - daily reward",
                             "<h1>Daily reward collected!</h1><p class=\"row\">A friend is popping bubbles "
                             "in <b>blib</b> every day. Come and join the fun!</p>"),
                        "text/html; charset=utf-8");
    });
    http_.Get("/share/stage_passed.html",
              [this](const httplib::Request& req, httplib::Response& res) { stagePassedPage(req, res); });
    http_.Get("/more_games.html", [](const httplib::Request&, httplib::Response& res) {
        setPageHeaders(res);
        res.set_content(page("blib - more games", "<h1>More games are on the way</h1>"),
                        "text/html; charset=utf-8");
    });
}

void GameServer::verifyCoupon(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("devId") || !req.has_param("vcode")) {
        res.status = 400;
        res.set_content("devId and vcode are required\n", "text/plain");
        return;
    }
    const std::string devId = req.get_param_value("devId");
    if (devId.empty() || devId.size() > CouponStore::kMaxDeviceIdBytes || devId.find('\0') != std::string::npos) {
        res.status = 400;
        res.set_content("devId must have 1 to " + std::to_string(CouponStore::kMaxDeviceIdBytes) +
                            " bytes and no zero byte\n",
                        "text/plain");
        return;
    }
    const auto verdict = store_.redeem(devId, req.get_param_value("vcode"), now_());
    if (!verdict) {
        res.status = 503;
        res.set_content("coupon database unavailable, try again\n", "text/plain");
        return;
    }
    res.set_content(couponReplyJson(*verdict), "application/json");
}

void GameServer::stagePassedPage(const httplib::Request& req, httplib::Response& res) {
    const std::string stars = shownValue(req, "stars");
    std::string starLine;
    if (stars.size() == 1 && stars[0] >= '0' && stars[0] <= '3') {
        const int n = stars[0] - '0';
        for (int i = 0; i < 3; ++i) starLine += i < n ? "\u2605" : "\u2606";
    }
    std::string body = "<h1>Stage cleared!</h1>";
    if (!starLine.empty()) body += "<p class=\"stars\">" + starLine + "</p>";
    body += "<p class=\"row\">stars: <b>" + htmlEscape(stars) + "</b></p>";
    body += "<p class=\"row\">score: <b>" + htmlEscape(shownValue(req, "score")) + "</b></p>";
    body += "<p class=\"row\">maxs: <b>" + htmlEscape(shownValue(req, "maxs")) + "</b></p>";
    body += "<p class=\"row\">Can you beat it in <b>blib</b>?</p>";
    setPageHeaders(res);
    res.set_content(page("blib - stage cleared", body), "text/html; charset=utf-8");
}

void GameServer::logRequest(const httplib::Request& req, const httplib::Response& res) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - HttpServer::requestStart()).count();
    // One JSON object a line, written with one call so that lines of concurrent requests never mix.
    char line[1024];
    const std::string path = JsonText::quoted(req.path.size() > 256 ? req.path.substr(0, 256) : req.path);
    const std::string remote = JsonText::quoted(req.remote_addr);
    const int n = std::snprintf(line, sizeof line,
                                "{\"time\":\"%s.%03dZ\",\"remote\":%s,\"method\":%s,\"path\":%s,\"status\":%d,"
                                "\"bytes\":%zu,\"ms\":%.3f}\n",
                                stamp, static_cast<int>(millis), remote.c_str(), JsonText::quoted(req.method).c_str(),
                                path.c_str(), res.status, res.body.size(), ms);
    if (n > 0) std::fwrite(line, 1, std::min(static_cast<std::size_t>(n), sizeof line - 1), accessLog_);
}

int GameServer::bind(const std::string& host, int port) { return http_.bindTo(host, port); }

bool GameServer::listen() { return http_.serve(); }

void GameServer::stop() { http_.stop(); }

bool GameServer::isRunning() const { return http_.serving(); }

}  // namespace blib::server
