#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Types.h"

namespace blib {

// What the command line asks of one run of the game (blib --help lists it).
struct LaunchOptions {
    bool headless = false;
    uint64_t frames = 0;
    std::string script;
    std::string screenshot;
    std::optional<Size> window;
    std::string dataDir;
    std::string resources;
    std::string settings;
    std::optional<uint32_t> seed;
    std::optional<double> clock;
    std::optional<unsigned> level;
    bool gallery = false;
    bool fullscreen = false;
    std::string testScene;
    std::string exportSave;
    std::string importSave;
    std::string replay;
    bool watch = false;

    // What parse returns when the run goes on; any other value is the exit code to leave with.
    static constexpr int kGoOn = -1;
    // Reads argv into `o`. --help and --version print and give 0 at once, before the words after them are
    // read; a bad command line prints what is wrong and gives 2.
    static int parse(int argc, char** argv, LaunchOptions& o);
};

}  // namespace blib
