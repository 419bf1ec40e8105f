/*
 * Keeps the game clock and caches what the host app reports about the device. Until a server time
 * is known, getTime returns the device time and asks the server; the reply reaches
 * updateServerTime, which stores the server time together with the uptime at receipt. From then on
 * a scheduled callback derives the current time from that pair. Device id, MAC and version sit in
 * file-level statics, so they outlast a single Hosts instance.
 */
#include "game/progress/Hosts.h"

#include <climits>
#include <cstdlib>
#include <ctime>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clock.h"
#include "host/HostApp.h"

namespace {
constexpr const char* kTimingKey = "updateServerTime";

std::string s_deviceId;
std::string s_mac;
std::pair<int, int> s_version{0, 0};
Hosts::TimeRequest s_timeRequest;

// A decimal number as atoi reads it, but without overflowing.
int readInt(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

void requestTime(const char* url, Net::TimeCallback callback) {
    if (s_timeRequest)
        s_timeRequest(url, std::move(callback));
    else
        Net::_requestServerTime(url, std::move(callback));
}
}  // namespace

Hosts* Hosts::s_instance = nullptr;

Hosts* Hosts::create_instance() {
    // Pointers taken from an earlier getInstance dangle after this.
    delete s_instance;
    s_instance = new Hosts();
    return s_instance;
}

Hosts* Hosts::getInstance() {
    return s_instance;
}

void Hosts::destory_instance() {
    delete s_instance;
    s_instance = nullptr;
}

void Hosts::setTimeRequest(TimeRequest request) {
    s_timeRequest = std::move(request);
}

Hosts::Hosts() : m_startTick(gameTick()) {}

Hosts::~Hosts() {
    // The scheduled callback captures this, so it must not outlive the object.
    if (m_timing && blib::Director::exists())
        blib::Director::getInstance()->getScheduler()->unschedule(kTimingKey, this);
}

unsigned Hosts::gameTick() const {
    return blib::Clock::uptimeSeconds();
}

unsigned Hosts::gameStartTime() const {
    return gameTick() - m_startTick;
}

unsigned Hosts::getTime() {
    if (m_curServerTime != 0) return m_curServerTime;
    if (!m_requesting) {
        // Set before the request goes out: with no network the callback runs inside requestTime,
        // and setting the flag afterwards would leave it true and block further requests.
        m_requesting = true;
        // The reply may come after this Hosts is gone (shutdown); it must not touch a dead object.
        requestTime((Net::serverUrl() + "/now").c_str(), [](Net::NetErr err, unsigned time) {
            Hosts* self = Hosts::getInstance();
            if (!self) return;
            if (err == Net::SUCCESS) self->updateServerTime(time);
            self->m_requesting = false;
        });
    }
    return unsigned(blib::Clock::deviceSeconds());
}

void Hosts::updateServerTime(unsigned t) {
    m_serverTime = t;
    m_curServerTime = t;
    m_tickAtReceipt = gameTick();
    startTiming();
}

void Hosts::startTiming() {
    if (m_timing) return;
    // Recomputed from the stored pair rather than incremented, so a late tick loses nothing: 1000
    // received at uptime 50 reads 1007 at uptime 57.
    m_timing = [this](float) { m_curServerTime = m_serverTime + (gameTick() - m_tickAtReceipt); };
    blib::Director::getInstance()->getScheduler()->schedule(m_timing, this, 1.0f, false, kTimingKey);
}

int Hosts::getTimeZoneOffset() {
    std::time_t epoch = 0;
    std::tm local{};
    if (!localtime_r(&epoch, &local)) return 0;
    // West of UTC the epoch still falls in 1969: 19:00 there gives (19 - 24) * 3600 = -18000,
    // while 01:00 in 1970 gives 3600.
    return local.tm_year + 1900 > 1969 ? local.tm_hour * 3600 : (local.tm_hour - 24) * 3600;
}

unsigned Hosts::getDays(unsigned t, unsigned extra) {
    // Summed as signed 64-bit, so a large `t` does not wrap and a negative offset near the epoch
    // ends as day 0.
    long long local = (long long)t + extra + getTimeZoneOffset();
    return local < 0 ? 0 : unsigned(local / 86400);
}

std::string Hosts::getUDID() const {
    if (s_deviceId.empty()) s_deviceId = blib::host::HostApp::getDeviceId();
    return s_deviceId;
}

std::string Hosts::getMAC() const {
    if (s_mac.empty()) s_mac = blib::host::HostApp::getMAC();
    return s_mac;
}

std::pair<int, int> Hosts::getVersion() const {
    if (s_version != std::pair<int, int>{0, 0}) return s_version;
    const std::string version = blib::host::HostApp::getVersion();
    const size_t dot = version.find('.');
    if (dot == std::string::npos) return {0, 0};
    // For "2.15.3" the second call gets "15.3" and stops at the dot, giving (2, 15).
    s_version = {readInt(version.substr(0, dot).c_str()), readInt(version.c_str() + dot + 1)};
    return s_version;
}

std::string Hosts::getMetaString(const char* name) {
    return blib::host::HostApp::getMetaData(name ? name : "");
}

void Hosts::openUrl(const std::string& url) const {
    blib::host::HostApp::openUrl(url);
}
