// blib-stagec --check over small broken stages, one per rule: each is caught, with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(BLIB_SOURCE_DIR) / "tests" / "levels" / "fixtures";

struct CheckRun {
    int status = -1;
    std::string out;
};

// Folds the tool's error stream into its output, so `out` holds whatever it prints on either. The
// status stays -1 if the pipe cannot be opened or the tool ends by a signal, and so matches
// neither 0 nor 1 below.
CheckRun check(const std::string& file) {
    const std::string cmd = "'" + (fs::path(BLIB_BINARY_DIR) / "blib-stagec").string() + "' --check '" +
                            (kFixtures / file).string() + "' 2>&1";
    CheckRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    // Reads to the end of the output before pclose; closing the pipe earlier would cut the tool
    // off while it still writes.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int st = pclose(pipe);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(StageCheck, EachRuleCatchesItsBrokenFixture) {
    struct Case {
        const char* file;
        const char* finding;  // "line: reason" as printed after the file name; empty: the file passes
    };
    // A file listed twice holds two findings, and each entry runs the tool again to look for its
    // own. In the gate case, 20 stages at three stars each give 60, so a need of 61 is the first
    // that cannot be met.
    const Case cases[] = {
        {"sealed-target.lvl", "12: the rescue target at row 2 column 2 is held up by bubbles no shot can break"},
        {"sealed-target.lvl", "3: the goal of 1 targets exceeds the 0 that can be freed"},
        {"colour-never-sent.lvl", "6: the launcher never sends colour 3, which the board holds"},
        {"colour-never-held.lvl", "6: the launcher sends colour 4, which the board never holds"},
        {"shots-below-colours.lvl", "5: 2 shots cannot clear the board's 3 colours"},
        {"top-goal-too-high.lvl", "5: goal must be 1 to 11"},
        {"top-gap.lvl", "10: row 0 of a top stage has an empty cell in column 4"},
        {"iron-seals-top.lvl", "10: the top bubble at row 0 column 0 is walled in"},
        {"iron-seals-top.lvl", "3: the goal of 10 top bubbles exceeds the 9 a shot can reach"},
        {"wheels-seal-board.lvl", "11: the board cannot be emptied"},
        {"gate/waypoints.json", "22: the gate needs 61 stars, but the 20 stages before it give at most 60"},
        // Rings of stone that hang only from breakable bubbles fall whole, targets and all: no finding.
        {"ring-falls.lvl", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CheckRun r = check(c.file);
        // A passing stage must print nothing at all, not even a warning, since both streams are
        // captured.
        if (!*c.finding) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, "");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        // Searches for a part of the output, so a file may have further findings. The match begins
        // with the full path as passed in, then a colon, the line and the reason.
        EXPECT_NE(r.out.find((kFixtures / c.file).string() + ":" + c.finding), std::string::npos) << r.out;
    }
}

}  // namespace
