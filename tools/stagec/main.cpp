// blib-stagec: compiles level sources (*.lvl) into "%u.stage" files and the JSON sources of the other data
// files into their ".cfg" files; --dump prints what the game's own loader reads from a compiled file.
#include "blib/Version.h"
#include "engine/platform/FileUtils.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "tools/stagec/ConfigSource.h"
#include "tools/stagec/StageCheck.h"
#include "tools/stagec/StageFile.h"
#include "tools/stagec/StageSource.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The two modes that start with -- work only as the first argument, because main looks for them in
// args[0] alone.
const char* kUsage =
    "usage: blib-stagec SRC... -o DIR     compile *.lvl levels and data/*.json sources into DIR\n"
    "       blib-stagec --dump FILE       print a .stage file (or waypoints.cfg) as the game reads it\n"
    "       blib-stagec --check SRC...    report stages that cannot be won and gates that ask too much\n";

// A zero rc means the text was asked for, so it goes to stdout; a bad command line passes 2 and
// the text goes to stderr. Handing rc back lets main write "return usage(2)".
int usage(int rc) {
    std::fputs(kUsage, rc == 0 ? stdout : stderr);
    return rc;
}

// An empty result alone is not taken as a failure: an empty regular file gives true with an empty
// text and is left for the parser to judge, while a missing path or a folder gives false.
bool readText(const std::string& path, std::string& text) {
    blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty() && !fs::is_regular_file(path)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

std::string pointsJson(const std::vector<STAGE_POINT_PROTO>& points) {
    std::string o = "[";
    for (const auto& p : points) {
        // The opening bracket already makes the size 1, so the comma is left out only before the
        // first object. With no points the result is "[]".
        if (o.size() > 1) o += ',';
        // The casts to long print x and y as whole numbers, cutting any fraction toward zero;
        // std::to_string on a floating value would add six decimals.
        o += "{\"stageId\":" + std::to_string(p.stageId) + ",\"idx\":" + std::to_string(p.idx) +
             ",\"x\":" + std::to_string(long(p.x)) + ",\"y\":" + std::to_string(long(p.y)) +
             ",\"needStars\":" + std::to_string(p.needStars) + ",\"unlockCoin\":" + std::to_string(p.unlockCoin) + "}";
    }
    return o + "]";
}

// The reader is chosen by file name alone: exactly "waypoints.cfg" is read as map points, and any
// other name is read as a stage. Both branches leave their result in json or their reason in why.
int dump(const std::string& path) {
    if (!fs::is_regular_file(path)) {
        std::fprintf(stderr, "%s: no such file\n", path.c_str());
        return 1;
    }
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(path);
    std::string why, json;
    if (fs::path(path).filename() == "waypoints.cfg") {
        std::vector<STAGE_POINT_PROTO> points;
        if (readStagePoints(bytes.data(), bytes.size(), points, why)) json = pointsJson(points);
    } else {
        STAGE_PROTO proto;
        if (readStageProto(bytes.data(), bytes.size(), proto, why)) json = StageFile::toJson(proto);
    }
    // The readers' return values only guard the filling of json; the exit code hangs on why, so a
    // reader that fails has to set it.
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s\n", json.c_str());
    return 0;
}

// Reports its own failure, so callers only count it: "failures += !write(...)" adds 1 when the
// file could not be written and 0 otherwise.
bool write(const fs::path& file, const blib::Bytes& bytes) {
    if (blib::FileUtils::writeDataToFile(bytes, file.string())) return true;
    std::fprintf(stderr, "%s: cannot write\n", file.string().c_str());
    return false;
}

// A bad source is counted and skipped rather than ending the run, so one run reports on each
// source, and outputs written for the good ones stay in outDir even when the result is 1.
int compile(const std::vector<std::string>& sources, const fs::path& outDir) {
    if (!blib::FileUtils::createDirectories(outDir.string())) {
        std::fprintf(stderr, "%s: cannot create the folder\n", outDir.string().c_str());
        return 1;
    }
    std::map<uint32_t, std::string> stages;  // stage number -> source, to refuse two sources of one stage
    int failures = 0;
    for (const auto& src : sources) {
        std::string text, error;
        if (!readText(src, text)) {
            std::fprintf(stderr, "%s: cannot read\n", src.c_str());
            ++failures;
            continue;
        }
        const fs::path p(src);
        if (p.extension() == ".lvl") {
            StageSource level;
            if (!level.parse(text, src, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                ++failures;
                continue;
            }
            // emplace keeps the first entry. If a.lvl and b.lvl both define stage 7, b.lvl is
            // refused with a message naming a.lvl, and 7.stage holds a.lvl's level. The number is
            // claimed only after a successful parse, so a broken source does not block a later
            // one.
            auto [it, fresh] = stages.emplace(level.number(), src);
            if (!fresh) {
                std::fprintf(stderr, "%s: stage %u is already defined by %s\n", src.c_str(), level.number(),
                             it->second.c_str());
                ++failures;
                continue;
            }
            // The output is named after the number inside the level, not after the source file.
            failures += !write(outDir / (std::to_string(level.number()) + ".stage"), StageFile::pack(level.proto()));
        } else if (p.extension() == ".json" && ConfigSource::isKnown(p.stem().string())) {
            blib::Bytes bytes;
            // The stem picks the kind of data as well as the output name: props.json is compiled
            // as "props" and becomes props.cfg.
            if (!ConfigSource::compile(p.stem().string(), text, src, bytes, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                ++failures;
                continue;
            }
            failures += !write(outDir / (p.stem().string() + ".cfg"), bytes);
        } else {
            std::fprintf(stderr, "%s: not a level (.lvl) or a known data source (waypoints, props, sign, share, "
                                 "Cdkey .json)\n", src.c_str());
            ++failures;
        }
    }
    // The count is folded to 0 or 1 because POSIX keeps only the low 8 bits of an exit status,
    // where 256 failures would read as success.
    return failures ? 1 : 0;
}

// Every finding on stdout as "file:line: reason"; 1 when there is any, a source the compiler refuses
// included.
int check(const std::vector<std::string>& sources) {
    std::map<uint32_t, std::string> stages;
    int findings = 0;
    // Printing and counting are tied together here, so the exit code cannot disagree with the
    // output.
    auto report = [&](const std::string& line) {
        std::printf("%s\n", line.c_str());
        ++findings;
    };
    for (const auto& src : sources) {
        std::string text, error;
        if (!readText(src, text)) {
            report(src + ": cannot read");
            continue;
        }
        const fs::path p(src);
        std::vector<std::string> found;
        if (p.extension() == ".lvl") {
            StageSource level;
            if (!level.parse(text, src, error)) {
                report(error);
                continue;
            }
            auto [it, fresh] = stages.emplace(level.number(), src);
            // Unlike in compile, a duplicate does not end the work on this source: its level is
            // still checked below.
            if (!fresh) report(src + ": stage " + std::to_string(level.number()) + " is already defined by " + it->second);
            found = StageCheck::checkStage(level, src);
        } else if (p.extension() == ".json" && ConfigSource::isKnown(p.stem().string())) {
            blib::Bytes bytes;
            if (!ConfigSource::compile(p.stem().string(), text, src, bytes, error)) {
                report(error);
                continue;
            }
            // The compiled bytes are dropped, as compiling serves here only to find errors. The
            // map check works on the source text, and the other kinds get no further check.
            if (p.stem() == "waypoints") found = StageCheck::checkMap(text, src);
        } else {
            report(src + ": not a level (.lvl) or a known data source");
        }
        for (const auto& f : found) report(f);
    }
    return findings ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage(2);
    if (args[0] == "--help" || args[0] == "-h") return usage(0);
    if (args[0] == "--version") {
        std::printf("blib-stagec %s\n", BLIB_VERSION);
        return 0;
    }
    if (args[0] == "--dump") return args.size() == 2 ? dump(args[1]) : usage(2);
    if (args[0] == "--check") return args.size() > 1 ? check({args.begin() + 1, args.end()}) : usage(2);

    std::vector<std::string> sources;
    std::string outDir;
    // Sources and -o may come in any order: "a.lvl -o out b.lvl" gives two sources and the folder
    // "out". If -o is repeated, the last folder wins.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            // The increment steps onto the folder name, so the loop does not take it for a source;
            // an -o at the very end has none.
            if (++i == args.size()) return usage(2);
            outDir = args[i];
        } else {
            sources.push_back(args[i]);
        }
    }
    if (outDir.empty() || sources.empty()) return usage(2);
    return compile(sources, outDir);
}
