/*
 * Checks the game clock and time-zone arithmetic of Hosts, a few host facts, and the device id and
 * URL opener of HostApp. The clock tests replace both inputs of Hosts: a virtual device clock that
 * moves only when a test moves it, and a time request that stores the URL and the callback instead
 * of sending anything. A test answers by calling a stored callback, so it chooses when the reply
 * arrives and with what result. This state is process-wide, so the fixture tears it down after
 * each clock test, and the HostApp tests reset the id and the opener themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

#include "blib/Version.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clock.h"
#include "game/progress/Hosts.h"
#include "host/HostApp.h"
#include "host/Settings.h"
#include "tests/progress/TempDataDir.h"

namespace {
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The setenv below may invalidate the pointer from getenv, so the text is copied first.
        // The comma puts both assignments under the if, and m_had tells an unset TZ from one set
        // to an empty string.
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", tz, 1);
        // The C library rereads TZ here; localtime_r, for one, is not required to do so by itself.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

class HostsTest : public ::testing::Test {
protected:
    std::vector<std::string> urls;
    std::vector<Net::TimeCallback> pending;
    Hosts* hosts = nullptr;

    void SetUp() override {
        blib::Clock::setMode(blib::Clock::Mode::Virtual);
        blib::Clock::setDeviceTime(1'600'000'000);
        Hosts::setTimeRequest([this](const char* url, Net::TimeCallback cb) {
            urls.push_back(url);
            pending.push_back(std::move(cb));
        });
        hosts = Hosts::create_instance();
    }
    void TearDown() override {
        Hosts::destory_instance();
        // The stored lambda captures the fixture, so it has to go before the fixture does.
        Hosts::setTimeRequest(nullptr);
        blib::Director::destroyInstance();
        blib::Clock::reset();
    }
    // Whole seconds, the uptime and the scheduler together (sixty steps of 1/60 s add up to a hair
    // under 1 s in floating point, which the whole-second uptime would truncate).
    void run(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            blib::Clock::advance(1.0);
            blib::Director::getInstance()->getScheduler()->update(1.0f);
        }
    }
};
}  // namespace

TEST(HostsTimeZone, OffsetInWholeHoursAtTheEpoch) {
    // POSIX TZ strings count hours west of Greenwich as positive, so "CST-8" lies east and gives 8
    // * 3600 = 28800.
    const std::pair<const char*, int> cases[] = {
        {"UTC0", 0},
        {"EST5", -18000},     // 5 hours behind
        {"IST-5:30", 18000},  // UTC+05:30: minutes dropped
        {"CST-8", 28800},
        {"NST3:30", -14400},                 // UTC-03:30: the epoch is 20:30 local, so -4 h
        {"EST5EDT,M3.2.0,M11.1.0", -18000},  // daylight saving as it was in January 1970
    };
    for (auto [tz, want] : cases) {
        ScopedTimeZone zone(tz);
        EXPECT_EQ(Hosts::getTimeZoneOffset(), want) << tz;
    }
}

TEST(HostsTimeZone, DayNumbers) {
    {
        ScopedTimeZone zone("CST-8");
        // The zone's 28800 s are added before dividing by 86400: 57599 + 28800 = 86399 is still
        // day 0, 57600 reaches 86400 and so day 1. The last line shows that 57600 counts the same
        // when passed as the second argument.
        EXPECT_EQ(Hosts::getDays(86399, 0), 1u);
        EXPECT_EQ(Hosts::getDays(57599, 0), 0u);
        EXPECT_EQ(Hosts::getDays(57600, 0), 1u);
        EXPECT_EQ(Hosts::getDays(0, 57600), 1u);
    }
    {
        ScopedTimeZone zone("EST5");
        // Five hours behind, 86399 - 18000 = 68399 is still day 0. The day number is unsigned, so
        // 100 - 18000 has to come out as 0 and not wrap to a huge day.
        EXPECT_EQ(Hosts::getDays(86399, 0), 0u);
        EXPECT_EQ(Hosts::getDays(86400 + 18000, 0), 1u);
        EXPECT_EQ(Hosts::getDays(100, 0), 0u) << "before the zone's first midnight";
    }
}

TEST_F(HostsTest, GameClockAsksOnceThenCountsServerTimeWithTheUptime) {
    EXPECT_EQ(hosts->getTime(), 1'600'000'000u);
    EXPECT_EQ(hosts->getTime(), 1'600'000'000u);
    ASSERT_EQ(urls.size(), 1u) << "one request while the first is in flight";
    EXPECT_EQ(urls[0], blib::host::Settings::current().serverUrl + "/now");

    pending[0](Net::SUCCESS, 2'000'000'000u);
    EXPECT_EQ(hosts->getTime(), 2'000'000'000u);
    run(3);
    EXPECT_EQ(hosts->getTime(), 2'000'000'003u);
    // Once a reply is in, only the uptime counts: 3 + 2 seconds give the base plus 5, whatever the
    // device clock says.
    blib::Clock::shiftDeviceTime(-86400);  // the player winds the device clock back
    run(2);
    EXPECT_EQ(hosts->getTime(), 2'000'000'005u);
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(hosts->gameStartTime(), 5u);

    // A later answer replaces the base; the timer is not scheduled twice.
    hosts->updateServerTime(2'100'000'000u);
    hosts->startTiming();
    run(1);
    EXPECT_EQ(hosts->getTime(), 2'100'000'001u);
    EXPECT_TRUE(blib::Director::getInstance()->getScheduler()->isScheduled("updateServerTime", hosts));
}

TEST_F(HostsTest, FailedRequestsKeepTheDeviceTimeAndAskAgain) {
    for (Net::NetErr err : {Net::NO_NETWORK, Net::FAILURE}) {
        const size_t before = urls.size();
        EXPECT_EQ(hosts->getTime(), 1'600'000'000u);
        ASSERT_EQ(urls.size(), before + 1);
        pending.back()(err, 0);
        EXPECT_EQ(hosts->getTime(), 1'600'000'000u);
        EXPECT_EQ(urls.size(), before + 2) << "the in-flight mark was not cleared";
        // Answers the second request as well, so the next error code starts with nothing in flight
        // and finds exactly one new request.
        pending.back()(err, 0);
    }
    // A reply after Hosts is gone is dropped.
    hosts->getTime();
    Net::TimeCallback late = pending.back();
    // The copied callback now outlives the instance that asked. Had its answer of 5 been kept, the
    // new instance below would not start from the device time.
    Hosts::destory_instance();
    late(Net::SUCCESS, 5);
    hosts = Hosts::create_instance();
    EXPECT_EQ(hosts->getTime(), 1'600'000'000u);
}

TEST_F(HostsTest, HostFacts) {
    EXPECT_EQ(hosts->getMAC(), "02:00:00:00:00:00");
    const std::string version = BLIB_VERSION;
    const auto [major, minor] = hosts->getVersion();
    EXPECT_EQ(major, std::atoi(version.c_str()));
    // atoi stops at the first character that is no digit, so the whole string gives the number
    // before the dot and the text after the dot gives the next one.
    EXPECT_EQ(minor, std::atoi(version.c_str() + version.find('.') + 1));
    blib::host::Settings::current().meta["logo_type"] = std::string("1");
    EXPECT_EQ(hosts->getMetaString("logo_type"), "1");
    EXPECT_EQ(hosts->getMetaString("no_such_key"), "");
    EXPECT_TRUE(hosts->verifyTime());
}

TEST(HostApp, DeviceIdIsMadeOnceAndKept) {
    TempDataDir dir;
    using blib::host::HostApp;
    HostApp::resetDeviceId();
    const std::string id = HostApp::getDeviceId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    std::ifstream file(dir.path() + "/device_id");
    std::string kept;
    file >> kept;
    EXPECT_EQ(kept, id);

    HostApp::resetDeviceId();
    EXPECT_EQ(HostApp::getDeviceId(), id) << "read back from the writable folder";

    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the id is read again.
    std::ofstream(dir.path() + "/device_id") << "garbage";
    HostApp::resetDeviceId();
    const std::string replaced = HostApp::getDeviceId();
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_NE(replaced, id);
    // Forgets the cached id, which belongs to this test's temporary folder.
    HostApp::resetDeviceId();
}

TEST(HostApp, OpensOnlyWebUrlsAndPassesThemAsOneArgument) {
    TempDataDir dir;
    using blib::host::HostApp;
    const std::string out = dir.path() + "/opened";
    const std::string opener = dir.path() + "/fake-open";
    // The fake opener records its argument count and first argument. It writes to a .tmp file and
    // renames it, so the polling loop below finds either no file or a complete one.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > " << out << ".tmp && mv " << out
                          << ".tmp " << out << "\n";
    chmod(opener.c_str(), 0755);
    HostApp::setUrlOpener(opener);

    for (const char* refused : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                                "http://", "-http://x", "http://a b", "http://a\nb", "xdg-open"})
        EXPECT_FALSE(HostApp::openUrl(refused)) << refused;

    // An upper-case scheme is accepted. The $( ), ;, &, quotes and | would each mean something to
    // a shell, so an unchanged URL shows that none took it apart.
    const std::string url = "HTTPS://example.com/?q=$(touch%20x);rm&a='b'|c";
    ASSERT_TRUE(HostApp::openUrl(url));
    std::string argc, arg;
    // The opener is a separate process, so its file may appear later: up to 500 tries of 10 ms,
    // about 5 s.
    for (int i = 0; i < 500 && argc.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, argc);
        std::getline(in, arg);
    }
    EXPECT_EQ(argc, "1");
    EXPECT_EQ(arg, url);
    HostApp::setUrlOpener("xdg-open");
}
