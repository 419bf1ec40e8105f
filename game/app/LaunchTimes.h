#pragma once

// Measures the launch: how long each step takes and when the first frame is drawn, in real seconds since
// the process started. Printed to stderr at the first frame when BLIB_LAUNCH_TIMES is set.
class LaunchTimes final {
public:
    static void step(const char* name);
    static void firstFrameDrawn();
};
