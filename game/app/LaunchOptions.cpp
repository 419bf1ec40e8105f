/*
 * Turns the command line into a LaunchOptions record, or into an exit code when the process should
 * end at once. The words are read left to right; each is looked up as a switch, a text option or a
 * number option, and its value goes straight into the caller's record. Combinations are checked
 * only after the last word, so the order of the options does not matter to them. Because fields
 * are filled along the way, a failed parse can leave the record partly written.
 */
#include "game/app/LaunchOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blib/Version.h"

namespace blib {
namespace {

// Printed as it stands by --help. The option names are matched separately in the lookups below, so
// a new option has to be added in both places.
constexpr const char* kUsage = R"(usage: blib [options]
  --headless            no window and no sound device; frames of 1/60 s back to back on a virtual clock
  --frames N            stop after N frames
  --script FILE         run a script; exit 0 when every expect held, 1 otherwise, 2 on a bad script
  --screenshot FILE     write the last frame as PNG at exit
  --window WxH          frame size in pixels (default: the last window's, else 9:16 fitted to the display;
                        headless 640x1136)
  --fullscreen          start fullscreen (F11 and Alt+Enter toggle it)
  --data-dir DIR        the writable folder (default $XDG_DATA_HOME/blib; or BLIB_DATA_DIR)
  --resources DIR       where the game's resources are (default: Resources beside the binary, else
                        share/blib beside its bin folder)
  --settings FILE       the settings file (default: settings.json among the resources)
  --seed N              seeds the engine's random helper and lrand48
  --clock T             the device clock starts at T seconds since the epoch (headless)
  --level N             goes straight into stage N
  --gallery             opens the engine's gallery scene instead of the game
  --test-scene probe    opens the engine's input and timing probe scene instead of the game
  --test-scene bubbles  shows a bubble of every value code and buff instead of the game
  --export-save FILE    writes every save record to FILE and exits (0 done, 1 refused with the reason)
  --replay FILE         plays a level's replay (replays/stage-N.replay in the data folder) back headless;
                        exit 0 when it ends as recorded, 1 when it goes another way, 2 on a bad file
  --watch               with --replay: in a window of the recorded size, at the recorded pace
  --import-save FILE    checks FILE in full, then puts it in place of the save and exits (0 done, 1
                        refused with the reason; a refused file changes nothing)
  --help, --version
)";


// Exit code 2 and a message for a bad command line.
int usageError(const std::string& message) {
    std::fprintf(stderr, "blib: %s\n(see blib --help)\n", message.c_str());
    return 2;
}

// Takes the whole string as a decimal number or fails: "30" gives 30, "30x" is refused though
// `out` then already holds 30. The minus sign is tested by hand because strtoull would accept "-1"
// and wrap it to a huge value.
bool parseUnsigned(const char* s, uint64_t& out) {
    if (!s || !*s || *s == '-') return false;
    char* end = nullptr;
    out = std::strtoull(s, &end, 10);
    return *end == '\0';
}

// The options that are a word alone.
bool LaunchOptions::* switchOption(const std::string& a) {
    // A pointer to member lets one assignment in parse serve every switch; null sends the word on
    // to the next lookup.
    if (a == "--headless") return &LaunchOptions::headless;
    if (a == "--gallery") return &LaunchOptions::gallery;
    if (a == "--fullscreen") return &LaunchOptions::fullscreen;
    if (a == "--watch") return &LaunchOptions::watch;
    return nullptr;
}

// The options whose value is a file, a folder or a name.
std::string LaunchOptions::* textOption(const std::string& a) {
    if (a == "--script") return &LaunchOptions::script;
    if (a == "--screenshot") return &LaunchOptions::screenshot;
    if (a == "--data-dir") return &LaunchOptions::dataDir;
    if (a == "--resources") return &LaunchOptions::resources;
    if (a == "--settings") return &LaunchOptions::settings;
    if (a == "--test-scene") return &LaunchOptions::testScene;
    if (a == "--export-save") return &LaunchOptions::exportSave;
    if (a == "--import-save") return &LaunchOptions::importSave;
    if (a == "--replay") return &LaunchOptions::replay;
    return nullptr;
}

// Every name here needs its own branch in takeNumber, whose last branch reads whatever is left as
// a window size.
bool isNumberOption(const std::string& a) {
    return a == "--frames" || a == "--seed" || a == "--level" || a == "--clock" || a == "--window";
}

// Takes the value `v` (null when there is none) of a number option into `o`; returns what is wrong with
// it, or nothing.
std::string takeNumber(const std::string& a, const char* v, LaunchOptions& o) {
    uint64_t n = 0;
    if (a == "--frames") {
        if (!parseUnsigned(v, n)) return "--frames needs a whole number";
        o.frames = n;
    } else if (a == "--seed") {
        // strtoull stops at the largest 64-bit value on overflow, so a number of any length still
        // fails this range check.
        if (!parseUnsigned(v, n) || n > 0xFFFFFFFFull) return "--seed needs a 32-bit number";
        o.seed = static_cast<uint32_t>(n);
    } else if (a == "--level") {
        if (!parseUnsigned(v, n) || n == 0 || n > 0xFFFFFFFFull) return "--level needs a stage number";
        o.level = static_cast<unsigned>(n);
    } else if (a == "--clock") {
        char* end = nullptr;
        // strtod also accepts fractions and the word "nan". The range test below is a negated
        // "inside" test because NaN fails every comparison and would slip through a plain
        // "outside" test.
        double t = v ? std::strtod(v, &end) : 0;
        // The game keeps times and day numbers in 32 unsigned bits.
        if (!v || !*v || *end || !(t >= 0 && t <= 4294967295.0))
            return "--clock needs seconds since the epoch, 0 to 4294967295";
        o.clock = t;
    } else {
        unsigned w = 0, h = 0;
        char x = 0;
        // "720x1280" fills all three fields, while "720x" fills only two and is refused. Each side
        // must be 16 to 16384 pixels.
        if (!v || std::sscanf(v, "%u%c%u", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
            w > 16384 || h > 16384)
            return "--window needs a size like 720x1280";
        o.window = Size(static_cast<float>(w), static_cast<float>(h));
    }
    // An empty string means the value was taken.
    return {};
}

// The options that each make sense alone but not together.
int checkCombinations(const LaunchOptions& o) {
    if (!o.testScene.empty() && o.testScene != "probe" && o.testScene != "bubbles")
        return usageError("unknown test scene " + o.testScene);
    if (!o.exportSave.empty() && !o.importSave.empty()) return usageError("--export-save and --import-save are one at a time");
    if (o.watch && o.replay.empty()) return usageError("--watch goes with --replay");
    if (!o.replay.empty() && (o.level || !o.dataDir.empty()))
        return usageError("--replay plays in a folder of its own at its own stage: no --level or --data-dir with it");
    return LaunchOptions::kGoOn;
}

}  // namespace

int LaunchOptions::parse(int argc, char** argv, LaunchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The next word is this option's value, unless it is the next option itself ("--data-dir --frames 30").
        auto value = [&]() -> const char* {
            // Only a double dash marks the next option, so "--seed -5" hands "-5" to the number
            // check, which refuses it with its own message.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return nullptr;
            // Moving `i` on here keeps the loop from reading the value as an option, so value()
            // may be called only once per option.
            return argv[++i];
        };
        // Help and version end the parse where they stand: a bad option before them still gives 2,
        // one after them is never read.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("blib %s\n", BLIB_VERSION);
            return 0;
        }
        if (bool LaunchOptions::* on = switchOption(a)) {
            o.*on = true;
        } else if (std::string LaunchOptions::* text = textOption(a)) {
            const char* v = value();
            // An empty value is refused because checkCombinations takes an empty text field to
            // mean that the option was not given.
            if (!v || !*v) return usageError(a + " needs a value");
            o.*text = v;
        } else if (isNumberOption(a)) {
            if (const std::string wrong = takeNumber(a, value(), o); !wrong.empty()) return usageError(wrong);
        } else {
            return usageError("unknown option " + a);
        }
    }
    return checkCombinations(o);
}

}  // namespace blib
