/*
 * Keeps two Mersenne twisters and the C library's 48-bit generator, all set from one number by
 * seed(). The float and range draws share two helpers that take the twister to use, so the play
 * stream and the look stream never advance each other. state() and setState() carry the seed, the
 * 48-bit state and the play twister as text.
 */
#include "engine/platform/Random.h"

#include <cstdlib>
#include <random>
#include <sstream>

namespace blib {
namespace {
uint32_t s_seed = 1;
std::mt19937& engine() {
    static std::mt19937 e(s_seed);
    return e;
}
std::mt19937& lookEngine() {
    static std::mt19937 e(s_seed ^ 0x9e3779b9u);
    return e;
}
float unitFloat(std::mt19937& e) {
    // 24 random bits give every float in [0, 1) with a 2^-24 step, and never 1.0.
    return static_cast<float>(e() >> 8) * (1.0f / 16777216.0f);
}
// An empty or single-value range returns lo without drawing, so the stream does not advance: (5,
// 2) gives 5.
int inRange(std::mt19937& e, int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi);
    return d(e);
}
}  // namespace

void Random::seed(uint32_t seed) {
    s_seed = seed;
    engine().seed(seed);
    lookEngine().seed(seed ^ 0x9e3779b9u);
    srand48(static_cast<long>(seed));
}

uint32_t Random::currentSeed() { return s_seed; }

float Random::uniform01() { return unitFloat(engine()); }

float Random::uniformMinus1To1() { return uniform01() * 2.0f - 1.0f; }

int Random::intRange(int lo, int hi) { return inRange(engine(), lo, hi); }

long Random::lrand() { return lrand48(); }

float Random::lookUniform01() { return unitFloat(lookEngine()); }

int Random::lookIntRange(int lo, int hi) { return inRange(lookEngine(), lo, hi); }

std::string Random::state() {
    // seed48 hands back the state it replaces: put the same state straight back.
    unsigned short words[3] = {0, 0, 0};
    unsigned short* old = seed48(words);
    // seed48() returns a pointer to its own static buffer, which the second call overwrites, so
    // the words are copied out first.
    const unsigned short kept[3] = {old[0], old[1], old[2]};
    unsigned short again[3] = {kept[0], kept[1], kept[2]};
    seed48(again);
    std::ostringstream out;
    out << s_seed << ' ' << kept[0] << ' ' << kept[1] << ' ' << kept[2] << ' ' << engine();
    return out.str();
}

bool Random::setState(const std::string& text) {
    std::istringstream in(text);
    uint32_t seed = 0;
    unsigned short words[3] = {0, 0, 0};
    std::mt19937 mt;
    in >> seed >> words[0] >> words[1] >> words[2] >> mt;
    // Everything is parsed into locals, so bad text returns before any generator is touched.
    if (in.fail()) return false;
    s_seed = seed;
    engine() = mt;
    seed48(words);
    return true;
}

}  // namespace blib
