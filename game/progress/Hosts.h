#pragma once
#include <functional>
#include <string>
#include <utility>

#include "game/progress/Net.h"

// The facts only the host app knows (device id, MAC, version, meta-data, opening a URL) and the game
// clock: the game server's time counted forward with the uptime once it has answered, the device time
// until then. Main thread only.
class Hosts final {
public:
    static Hosts* create_instance();
    static Hosts* getInstance();
    static void destory_instance();

    // Uptime in whole seconds; unaffected by changes of the device clock.
    unsigned gameTick() const;
    unsigned gameStartTime() const;
    // The game clock. While no server time is known this asks the server (one request at a time) and
    // returns the device time.
    unsigned getTime();
    void updateServerTime(unsigned t);
    // Counts the server time forward every second on the engine's scheduler; a second call does nothing.
    void startTiming();
    bool verifyTime() { return true; }

    // The zone's offset from UTC at the epoch, in whole hours, as seconds (minutes are dropped).
    static int getTimeZoneOffset();
    // The local day number of `t` + `extra` seconds since the epoch.
    static unsigned getDays(unsigned t, unsigned extra);

    std::string getUDID() const;
    std::string getMAC() const;
    // The app version's major and minor numbers; (0, 0) when the version has no ".".
    std::pair<int, int> getVersion() const;
    std::string getMetaString(const char* name);
    void openUrl(const std::string& url) const;

    // How getTime asks for the server time (url, callback); Net::_requestServerTime unless a test sets
    // another. An empty function restores the default.
    using TimeRequest = std::function<void(const char* url, Net::TimeCallback callback)>;
    static void setTimeRequest(TimeRequest request);

private:
    Hosts();
    ~Hosts();

    unsigned m_startTick = 0;
    unsigned m_serverTime = 0;
    unsigned m_tickAtReceipt = 0;
    unsigned m_curServerTime = 0;  // 0 while no server time has arrived
    bool m_requesting = false;
    std::function<void(float)> m_timing;

    static Hosts* s_instance;
};
