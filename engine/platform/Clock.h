#pragma once
#include <cstdint>

namespace blib {

// The engine's two clocks. The device clock is wall time in seconds since the epoch; the uptime counter
// counts seconds since start-up and never jumps. With a virtual clock (headless runs and tests) both move
// only when the frame loop advances them, one frame of 1/60 s at a time, so a run never depends on how
// fast the machine is. Game code reads time only through here.
class Clock final {
public:
    enum class Mode { Real, Virtual };

    static void setMode(Mode mode);
    static Mode mode();

    // Seconds since the epoch (what the C library's time() gives on a device).
    static double deviceTime();
    static int64_t deviceSeconds();
    // Seconds since start-up; monotonic.
    static double uptime();
    static uint32_t uptimeSeconds();

    // The device clock starts at `epochSeconds` (the uptime is unaffected).
    static void setDeviceTime(double epochSeconds);
    // Moves the device clock (only) by `seconds`, as a player changing the phone's clock would.
    static void shiftDeviceTime(double seconds);
    // Virtual mode: one step of the frame loop. Real mode: ignored.
    static void advance(double seconds);

    // Real seconds since start-up, whatever the mode: for measuring how long work takes, never for the
    // game's own timing.
    static double profileSeconds();

    // Back to a real clock with no shift; for tests.
    static void reset();
};

}  // namespace blib
