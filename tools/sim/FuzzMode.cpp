/*
 * Plays level plans through one LevelFuzzer and adds up the outcomes. A plan comes either from a
 * file's bytes or from a seed, and both kinds go through LevelPlan::decode, so a saved level and a
 * generated one are played alike. Each report passes through count(), and print() writes the sums
 * once the playing is over. Saves go to a new temporary folder, apart from the user's own.
 */
#include "tools/sim/FuzzMode.h"

#include <cjson/cJSON.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/sim/LevelFuzzer.h"

namespace {

struct Totals {
    uint32_t levels = 0, shots = 0, won = 0, lost = 0, failed = 0;
    double seconds = 0;
};

void count(Totals& t, const LevelFuzzer::Report& r) {
    ++t.levels;
    t.shots += r.shots;
    t.seconds += r.seconds;
    // A failure outranks the outcome: a level that was won and then broke a rule counts as failed
    // only.
    if (!r.failure.empty()) ++t.failed;
    else if (r.won) ++t.won;
    else if (r.ended) ++t.lost;
}

void print(const Totals& t, uint32_t seed) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "levels", t.levels);
    cJSON_AddNumberToObject(o, "first_seed", seed);
    cJSON_AddNumberToObject(o, "shots", t.shots);
    cJSON_AddNumberToObject(o, "won", t.won);
    cJSON_AddNumberToObject(o, "lost", t.lost);
    cJSON_AddNumberToObject(o, "failed", t.failed);
    // The casts drop the fraction, so 12.9 seconds is printed as 12.
    cJSON_AddNumberToObject(o, "game_seconds", static_cast<double>(static_cast<long>(t.seconds)));
    char* text = cJSON_PrintUnformatted(o);
    std::printf("%s\n", text);
    std::fflush(stdout);
    // The printed text is a separate allocation from the object, so both have to be freed.
    cJSON_free(text);
    cJSON_Delete(o);
}

}  // namespace

int runLevelFuzz(const FuzzOptions& options) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/blib-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::fprintf(stderr, "blib-sim: cannot make a data folder in /tmp\n");
        return 1;
    }
    const std::string data = dir;
    LevelFuzzer fuzzer(options.resources, data + "/save");
    Totals totals;
    if (!options.file.empty()) {
        std::ifstream in(options.file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "blib-sim: cannot read %s\n", options.file.c_str());
            return 2;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const LevelPlan plan = LevelPlan::decode(bytes.data(), bytes.size());
        const LevelFuzzer::Report r = fuzzer.play(plan);
        count(totals, r);
        if (!r.failure.empty())
            std::fprintf(stderr, "blib-sim: %s (%s): %s\n", options.file.c_str(), plan.describe().c_str(),
                         r.failure.c_str());
    }
    for (uint32_t i = 0; options.file.empty() && i < options.levels; ++i) {
        // With a first seed of 1000, the level at i = 42 uses 1042, so a run started at 1042 opens
        // with the same plan. The sum is unsigned and wraps to 0 past the top.
        const uint32_t seed = options.seed + i;
        const std::vector<uint8_t> bytes = LevelPlan::randomBytes(seed);
        const LevelPlan plan = LevelPlan::decode(bytes.data(), bytes.size());
        const LevelFuzzer::Report r = fuzzer.play(plan);
        count(totals, r);
        if (!r.failure.empty())
            std::fprintf(stderr, "blib-sim: fuzz seed %u (%s): %s\n", seed, plan.describe().c_str(), r.failure.c_str());
        // A long run shows how far it got, so that one stopped from outside still counts.
        if (totals.levels % 100 == 0)
            std::fprintf(stderr, "blib-sim: fuzz: %u levels, %u shots, %u failed, up to seed %u\n", totals.levels,
                         totals.shots, totals.failed, seed);
    }
    print(totals, options.seed);
    // With an error code the removal reports trouble instead of throwing, so a failed cleanup does
    // not change the result.
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return totals.failed ? 1 : 0;
}
