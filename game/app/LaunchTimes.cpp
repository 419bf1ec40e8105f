/*
 * Collects named time stamps in one shared list and, when the first frame is drawn, prints them to
 * stderr as differences in milliseconds, then empties the list. Without the environment variable
 * nothing is recorded or printed.
 */
#include "game/app/LaunchTimes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"

namespace {
struct Step {
    std::string name;
    double at;
};
std::vector<Step>& steps() {
    static std::vector<Step> s;
    return s;
}
// The environment is read at the first call only; later changes to it have no effect.
bool enabled() {
    static const bool on = std::getenv("BLIB_LAUNCH_TIMES") != nullptr;
    return on;
}
}  // namespace

void LaunchTimes::step(const char* name) {
    if (enabled()) steps().push_back({name, blib::Clock::profileSeconds()});
}

void LaunchTimes::firstFrameDrawn() {
    if (!enabled() || steps().empty()) return;
    const double end = blib::Clock::profileSeconds();
    std::fprintf(stderr, "launch times (ms):\n");
    double previous = 0;
    for (const Step& s : steps()) {
        // Steps stamped at 0.10 and 0.25 s print 100.00 and 150.00, each measured from the one
        // before.
        std::fprintf(stderr, "  %-28s %8.2f\n", s.name.c_str(), (s.at - previous) * 1000.0);
        previous = s.at;
    }
    std::fprintf(stderr, "  %-28s %8.2f\n", "first frame drawn", (end - previous) * 1000.0);
    std::fprintf(stderr, "  %-28s %8.2f\n", "total since start", end * 1000.0);
    steps().clear();
}
