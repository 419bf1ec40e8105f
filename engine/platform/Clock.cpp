/*
 * Gives wall time and uptime either from the system clocks or from a counter that moves only
 * through advance(). Device time is computed on each read as an offset plus the uptime (virtual
 * mode) or plus the system clock (real mode), so setting or shifting it touches only the current
 * mode's offset.
 */
#include "engine/platform/Clock.h"

#include <chrono>
#include <cmath>

namespace blib {
namespace {
using SteadyClock = std::chrono::steady_clock;
using SystemClock = std::chrono::system_clock;

Clock::Mode s_mode = Clock::Mode::Real;
SteadyClock::time_point s_realStart = SteadyClock::now();
double s_virtualUptime = 0.0;
// Device time = base + uptime in virtual mode; real time + shift in real mode.
double s_virtualBase = 0.0;
double s_realShift = 0.0;

double realNow() {
    return std::chrono::duration<double>(SystemClock::now().time_since_epoch()).count();
}
}  // namespace

void Clock::setMode(Mode mode) {
    if (mode == s_mode) return;
    // Read under the old mode, before s_mode changes, so that the device clock runs on unbroken
    // across the switch; the uptime restarts at zero.
    double device = deviceTime();
    s_mode = mode;
    if (mode == Mode::Virtual) {
        s_virtualUptime = 0.0;
        s_virtualBase = device;
    } else {
        s_realStart = SteadyClock::now();
        s_realShift = device - realNow();
    }
}

Clock::Mode Clock::mode() { return s_mode; }

double Clock::deviceTime() {
    if (s_mode == Mode::Virtual) return s_virtualBase + s_virtualUptime;
    return realNow() + s_realShift;
}

// Rounds down rather than towards zero, so -0.5 gives -1.
int64_t Clock::deviceSeconds() { return static_cast<int64_t>(std::floor(deviceTime())); }

double Clock::uptime() {
    if (s_mode == Mode::Virtual) return s_virtualUptime;
    return std::chrono::duration<double>(SteadyClock::now() - s_realStart).count();
}

uint32_t Clock::uptimeSeconds() {
    // Frames of 1/60 s add up to whole seconds only within rounding: 180 frames must read 3, not 2.
    return static_cast<uint32_t>(uptime() + 1e-9);
}

void Clock::setDeviceTime(double epochSeconds) {
    if (s_mode == Mode::Virtual)
        s_virtualBase = epochSeconds - s_virtualUptime;
    else
        s_realShift = epochSeconds - realNow();
}

void Clock::shiftDeviceTime(double seconds) {
    if (s_mode == Mode::Virtual)
        s_virtualBase += seconds;
    else
        s_realShift += seconds;
}

void Clock::advance(double seconds) {
    if (s_mode == Mode::Virtual) s_virtualUptime += seconds;
}

double Clock::profileSeconds() {
    // Set by the first call, which therefore returns about zero; only differences between calls
    // carry meaning.
    static const SteadyClock::time_point start = SteadyClock::now();
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void Clock::reset() {
    s_mode = Mode::Real;
    s_realStart = SteadyClock::now();
    s_virtualUptime = 0.0;
    s_virtualBase = 0.0;
    s_realShift = 0.0;
}

}  // namespace blib
