#pragma once
#include <cstdint>
#include <string>

// `blib-sim --fuzz N --seed S`: N random levels (plans S, S + 1, ...) played through the real level code
// with every invariant of LevelFuzzer checked after each shot. `--fuzz-file FILE` plays one plan from
// its bytes instead (a libFuzzer input). Prints one JSON line with the totals, and every failing level's
// seed, description and broken invariant on stderr; exit 1 when any level failed.
struct FuzzOptions {
    std::string resources;
    uint32_t levels = 0;
    uint32_t seed = 1;
    std::string file;  // a plan's bytes, instead of random plans
};

int runLevelFuzz(const FuzzOptions& options);
