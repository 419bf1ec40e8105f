/*
 * Feeds command lines to LaunchOptions::parse and checks the returned code, the printed text and
 * the filled fields. A code of kGoOn lets the game start, 0 means the words asked only for
 * information, and 2 means they were refused with a reason. One test goes through single words and
 * their limits, the other shows that each value ends up in its own field.
 */
#include "game/app/LaunchOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using blib::LaunchOptions;

struct Parsed {
    int code = 0;
    std::string said;  // what it printed, stdout and stderr
    LaunchOptions options;
};

// Builds an argv as main would get it, with the program name first. The pointers go into the
// strings of words, so words must not grow once argv is being filled. Both output streams are
// captured around the call and joined with stdout first, whatever order they were printed in.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "blib");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    Parsed p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.code = LaunchOptions::parse(static_cast<int>(argv.size()), argv.data(), p.options);
    p.said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return p;
}

// Words are taken from left to right and the first one that settles the matter wins: --help before
// --bogus gives the usage and 0, the other way round gives 2.
TEST(LaunchOptions, EachWordIsTakenOrRefusedWithItsReason) {
    constexpr int go = LaunchOptions::kGoOn;
    // Many rows sit on both sides of a limit: 4294967295 is the largest 32-bit number and passes
    // as a seed, one more is refused; a window of 16X16 passes, 15x16 does not. An option that
    // needs a value does not swallow the next option, so --data-dir followed by --frames is an
    // error. The last rows are about words that exclude or need each other.
    const struct {
        std::vector<std::string> words;
        int code;
        const char* said;  // part of the output; "" when nothing is printed
    } cases[] = {
        {{}, go, ""},
        {{"--help", "--bogus"}, 0, "usage: blib"},
        {{"--bogus", "--help"}, 2, "unknown option --bogus"},
        {{"--version"}, 0, "blib "},
        {{"--data-dir", "--frames", "30"}, 2, "--data-dir needs a value"},
        {{"--script", ""}, 2, "--script needs a value"},
        {{"--frames"}, 2, "--frames needs a whole number"},
        {{"--frames", "-3"}, 2, "--frames needs a whole number"},
        {{"--frames", "12x"}, 2, "--frames needs a whole number"},
        {{"--seed", "4294967295"}, go, ""},
        {{"--seed", "4294967296"}, 2, "--seed needs a 32-bit number"},
        {{"--level", "0"}, 2, "--level needs a stage number"},
        {{"--clock", "4294967295"}, go, ""},
        {{"--clock", "4294967296"}, 2, "--clock needs seconds since the epoch"},
        {{"--clock", "nan"}, 2, "--clock needs seconds since the epoch"},
        {{"--window", "16X16"}, go, ""},
        {{"--window", "15x16"}, 2, "--window needs a size like 720x1280"},
        {{"--window", "720y1280"}, 2, "--window needs a size like 720x1280"},
        {{"--test-scene", "bubbles"}, go, ""},
        {{"--test-scene", "mine"}, 2, "unknown test scene mine"},
        {{"--export-save", "a", "--import-save", "b"}, 2, "one at a time"},
        {{"--watch"}, 2, "--watch goes with --replay"},
        {{"--replay", "r", "--watch"}, go, ""},
        {{"--replay", "r", "--level", "3"}, 2, "no --level or --data-dir with it"},
        {{"--replay", "r", "--data-dir", "d"}, 2, "no --level or --data-dir with it"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        SCOPED_TRACE(line);
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.code, c.code);
        // An empty text demands complete silence, not just any output.
        if (*c.said) EXPECT_NE(p.said.find(c.said), std::string::npos) << p.said;
        else EXPECT_EQ(p.said, "");
    }
}

// Takes two command lines, because --import-save excludes --export-save and --replay excludes
// --level and --data-dir.
TEST(LaunchOptions, EveryOptionLandsInItsOwnField) {
    const Parsed p = parse({"--headless", "--frames", "30", "--script", "s.txt", "--screenshot", "shot.png",
                            "--window", "720x1280", "--data-dir", "data", "--resources", "res", "--settings",
                            "set.json", "--seed", "7", "--clock", "1.5", "--level", "12", "--gallery",
                            "--fullscreen", "--test-scene", "probe", "--export-save", "out.save"});
    ASSERT_EQ(p.code, LaunchOptions::kGoOn) << p.said;
    const LaunchOptions& o = p.options;
    EXPECT_TRUE(o.headless && o.gallery && o.fullscreen);
    EXPECT_FALSE(o.watch);
    EXPECT_EQ(o.frames, 30u);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.screenshot, "shot.png");
    ASSERT_TRUE(o.window);
    EXPECT_EQ(o.window->width, 720);
    EXPECT_EQ(o.window->height, 1280);
    EXPECT_EQ(o.dataDir, "data");
    EXPECT_EQ(o.resources, "res");
    EXPECT_EQ(o.settings, "set.json");
    EXPECT_EQ(o.seed, 7u);
    // Compared exactly, which is fine because 1.5 has an exact binary form.
    EXPECT_EQ(o.clock, 1.5);
    EXPECT_EQ(o.level, 12u);
    EXPECT_EQ(o.testScene, "probe");
    EXPECT_EQ(o.exportSave, "out.save");
    // An option that was not given leaves its text empty.
    EXPECT_EQ(o.importSave, "");

    const Parsed r = parse({"--import-save", "in.save", "--replay", "stage-3.replay", "--watch"});
    ASSERT_EQ(r.code, LaunchOptions::kGoOn) << r.said;
    EXPECT_EQ(r.options.importSave, "in.save");
    EXPECT_EQ(r.options.replay, "stage-3.replay");
    EXPECT_TRUE(r.options.watch);
}

}  // namespace
