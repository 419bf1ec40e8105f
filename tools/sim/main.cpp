// blib-sim --stage N --runs R --seed S [--bot NAME] [--resources DIR] [--max-seconds T]: plays a stage
// headless with a bot through the real level code and prints one JSON object with the outcome; exit 1 when
// a run did not finish within T seconds of game time (default 900).
#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blib/Version.h"
#include "tools/sim/Bot.h"
#include "tools/sim/FuzzMode.h"
#include "tools/sim/Report.h"
#include "tools/sim/SimRunner.h"

namespace {
constexpr const char* kUsage =
    "usage: blib-sim --stage N --runs R --seed S [--bot greedy|random] [--resources DIR] [--max-seconds T]\n"
    "  plays stage N R times headless with a bot and prints one JSON line\n"
    "       blib-sim --fuzz N --seed S [--resources DIR]   N random levels, checked shot by shot\n"
    "       blib-sim --fuzz-file FILE [--resources DIR]    one level from a fuzz input's bytes\n"
    "       blib-sim --report DOC [--runs R] [--seed S] [--jobs J]   every stage, both bots, into DOC\n";

// Returns 2, which keeps a bad command line apart from the 1 given for unreadable resources, an
// unknown stage or an unfinished run.
int usage(const char* why) {
    std::fprintf(stderr, "blib-sim: %s\n%s", why, kUsage);
    return 2;
}

// A run that never reached its end is a hang of the level, not a balancing figure: it fails the run.
int reportUnfinished(const SimRunner::Summary& s, const std::string& bot) {
    // Goes to stderr, so stdout keeps its single JSON line. Each seed printed is the one that run
    // really used: with --seed 5, the third run is reported as seed 7.
    for (uint32_t seed : s.unfinishedSeeds)
        std::fprintf(stderr, "blib-sim: stage %u, bot %s, seed %u: the level did not finish\n", s.stage, bot.c_str(),
                     seed);
    return s.unfinishedSeeds.empty() ? 0 : 1;
}

// strtoul stops at the first character that is no digit, so the text counts as a number only if
// the end pointer reached its terminator: "12x" stops at the x and is refused, and an empty text
// fails on its first character. `out` is written even on failure, so use it only after a true
// result.
bool number(const char* text, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(text, &end, 10);
    return *text && end && *end == '\0';
}
}  // namespace

int main(int argc, char** argv) {
    unsigned long stage = 0, runs = 1, seed = 1, maxSeconds = static_cast<unsigned long>(SimRunner::kMaxSeconds);
    bool haveStage = false;
    std::string botName = "greedy";
    std::string resources = BLIB_DEFAULT_RESOURCES;
    // Zero means that --fuzz was not given; the option itself refuses 0, so the two cannot be
    // confused.
    unsigned long fuzzLevels = 0;
    std::string fuzzFile;
    ReportOptions report;
    // Needed because the default differs by mode: one run for a single stage, but the 40 of
    // ReportOptions for a report.
    bool runsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("blib-sim %s\n", BLIB_VERSION);
            return 0;
        }
        // The options that stand alone have returned by now, so whatever is left takes a value. A
        // new option without a value must be handled above this line.
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--stage") {
            if (!number(value, stage)) return usage("--stage takes a stage number");
            haveStage = true;
        } else if (arg == "--runs") {
            if (!number(value, runs) || runs == 0 || runs > 100000) return usage("--runs takes 1 to 100000");
            runsGiven = true;
        } else if (arg == "--seed") {
            // Checked before the later casts to uint32_t, which would otherwise cut a larger seed
            // down without a word.
            if (!number(value, seed) || seed > 0xffffffffUL) return usage("--seed takes a 32-bit number");
        } else if (arg == "--bot") {
            botName = value;
        } else if (arg == "--max-seconds") {
            if (!number(value, maxSeconds) || maxSeconds == 0 || maxSeconds > 86400)
                return usage("--max-seconds takes 1 to 86400 seconds of game time");
        } else if (arg == "--fuzz") {
            if (!number(value, fuzzLevels) || fuzzLevels == 0 || fuzzLevels > 10000000)
                return usage("--fuzz takes a number of levels");
        } else if (arg == "--fuzz-file") {
            fuzzFile = value;
        } else if (arg == "--report") {
            report.doc = value;
        } else if (arg == "--jobs") {
            unsigned long jobs = 0;
            if (!number(value, jobs) || jobs == 0 || jobs > 1024) return usage("--jobs takes 1 to 1024");
            report.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--resources") {
            resources = value;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    // The modes are tried in a fixed order: fuzzing wins over a report, and a report wins over a
    // single stage. The options that belong only to a losing mode are then ignored.
    if (fuzzLevels || !fuzzFile.empty())
        return runLevelFuzz({resources, static_cast<uint32_t>(fuzzLevels), static_cast<uint32_t>(seed), fuzzFile});
    if (!report.doc.empty()) {
        report.resources = resources;
        report.seed = static_cast<uint32_t>(seed);
        // Without this test the initial 1 of `runs` would replace the report's own default.
        if (runsGiven) report.runs = static_cast<uint32_t>(runs);
        return runReport(report);
    }
    // A flag is used instead of testing for 0, so that an explicit --stage 0 gets the "no stage 0"
    // message further down.
    if (!haveStage) return usage("--stage is required");
    // The bot is looked up before the runner exists, so a mistyped name fails without loading the
    // stages or creating a save folder.
    auto bot = Bot::create(botName);
    if (!bot) return usage(("no bot named " + botName).c_str());

    // Lives until main returns; its destructor removes the temporary save folder, so leave by
    // return and not by exit().
    SimRunner runner(resources);
    if (!runner.loaded()) {
        std::fprintf(stderr, "blib-sim: cannot read the map and stages in %s\n", resources.c_str());
        return 1;
    }
    if (!runner.hasStage(static_cast<uint32_t>(stage))) {
        std::fprintf(stderr, "blib-sim: no stage %lu\n", stage);
        return 1;
    }
    runner.setMaxSeconds(static_cast<double>(maxSeconds));
    const SimRunner::Summary s =
        runner.playMany(static_cast<uint32_t>(stage), static_cast<uint32_t>(runs), static_cast<uint32_t>(seed), *bot);

    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "stage", s.stage);
    cJSON_AddNumberToObject(o, "runs", s.runs);
    cJSON_AddNumberToObject(o, "wins", s.wins);
    // With 30 wins in 40 runs this gives 0.75. The cast comes before the division, which would
    // otherwise be done in integers and give 0.
    cJSON_AddNumberToObject(o, "win_rate", s.runs ? static_cast<double>(s.wins) / s.runs : 0.0);
    cJSON_AddNumberToObject(o, "mean_score", s.meanScore);
    cJSON* stars = cJSON_AddArrayToObject(o, "stars");
    // Entry n is the number of runs that earned n stars, from 0 to 3. [1,2,3,4] means ten runs,
    // four of them with three stars; unfinished runs are counted here too.
    for (uint32_t n : s.stars) cJSON_AddItemToArray(stars, cJSON_CreateNumber(n));
    cJSON_AddNumberToObject(o, "mean_shots", s.meanShots);
    cJSON_AddNumberToObject(o, "unfinished", s.unfinished);
    cJSON_AddStringToObject(o, "bot", botName.c_str());
    char* text = cJSON_PrintUnformatted(o);
    std::printf("%s\n", text);
    // The printed text is a separate allocation from the tree. Deleting the root also frees the
    // stars array, which belongs to it.
    cJSON_free(text);
    cJSON_Delete(o);
    // Comes after the JSON, so the figures are printed even when the exit code is 1.
    return reportUnfinished(s, botName);
}
