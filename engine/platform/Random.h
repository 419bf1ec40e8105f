#pragma once
#include <cstdint>
#include <string>

namespace blib {

// The engine's random sources: a uniform helper (a seeded Mersenne twister) and the C library's lrand48,
// seeded together so that a run with a fixed seed repeats exactly.
class Random final {
public:
    static void seed(uint32_t seed);
    static uint32_t currentSeed();

    static float uniform01();        // [0, 1)
    static float uniformMinus1To1(); // [-1, 1)
    static int intRange(int lo, int hi);  // uniform in [lo, hi], both included
    static long lrand();             // lrand48(): [0, 2^31)

    // A second stream for draws that change only how things look: clouds, particles, the score label's
    // roll, flight curves. Play never reads it, so a new animation on any screen cannot shift what the
    // rules draw next, and a replay stays exact whatever the map did around the level. seed() seeds it
    // too; state() leaves it out, since nothing that a replay checks depends on it.
    static float lookUniform01();
    static int lookIntRange(int lo, int hi);

    // Both sources' whole state as text, and back: what comes next after setState(state()) is what came
    // next then. False (nothing changed) for text that state() did not make.
    static std::string state();
    static bool setState(const std::string& text);
};

}  // namespace blib
