#pragma once
// The level fuzzer the level-playing targets share: one per process, with the built art and a save
// folder of its own that goes when the process ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/sim/LevelFuzzer.h"

inline LevelFuzzer& levelUnderTest() {
    static const std::string data = (std::filesystem::temp_directory_path() /
                                     ("blib-fuzz-" + std::to_string(::getpid()))).string();
    static LevelFuzzer fuzzer = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(data, ec);
        });
        const char* resources = std::getenv("BLIB_RESOURCES");
        return LevelFuzzer(resources ? resources : BLIB_DEFAULT_RESOURCES, data);
    }();
    return fuzzer;
}

// Plays the plan; a broken invariant is a finding.
inline void playOrAbort(const LevelPlan& plan, const char* target) {
    const LevelFuzzer::Report r = levelUnderTest().play(plan);
    if (r.failure.empty()) return;
    std::fprintf(stderr, "%s: %s: %s\n", target, plan.describe().c_str(), r.failure.c_str());
    std::abort();
}
