/*
 * Covers the two halves of a script that can be checked without running the game: comparing values
 * of a JSON dump, and parsing script text. For a comparison, lookup follows a dotted path through
 * the dump and compare judges what it found against the text in the script. For parsing, a bad
 * script must be refused with the exact message, including file name and line number, since that
 * is what a script's writer has to go by.
 */
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>

#include "game/app/ScriptRunner.h"

namespace {
// Frees the parsed tree at the end of the test; the values that lookup finds are used while it is
// still alive.
struct Json {
    explicit Json(const char* text) : root(cJSON_Parse(text)) {}
    ~Json() { cJSON_Delete(root); }
    cJSON* root;
};
}  // namespace

// The value is script text and is matched to the type in the dump: "3.0" equals the number 3, and
// a word matches a string with or without quotes. Ordering a string against a number does not hold
// rather than being an error. In a path, a number picks a list entry counted from 0, so list.1 is
// "a".
TEST(ScriptRunnerTest, ComparisonsOnDumpValues) {
    Json dump(R"({"n": 3, "s": "logo", "list": [1, "a", true], "obj": {"k": 1}, "z": null})");
    struct Case {
        const char* path;
        const char* op;
        const char* value;
        bool holds;
    } cases[] = {
        {"n", "==", "3", true},         {"n", "==", "3.0", true},        {"n", "!=", "4", true},
        {"n", "<", "3", false},         {"n", "<=", "3", true},          {"n", ">", "2.5", true},
        {"n", ">=", "4", false},        {"s", "==", "logo", true},       {"s", "==", "\"logo\"", true},
        {"s", "contains", "og", true},  {"s", "<", "5", false},          {"list", "contains", "1", true},
        {"list", "contains", "a", true}, {"list", "contains", "b", false}, {"list", "contains", "true", true},
        {"obj", "contains", "k", true}, {"obj.k", "==", "1", true},      {"list.1", "==", "a", true},
        {"z", "==", "null", true},      {"missing", "==", "null", true}, {"missing", "==", "0", false},
        {"list.9", "!=", "1", true},
    };
    for (const auto& c : cases) {
        // The result goes on unchecked because a path that leads nowhere is a case of its own: it
        // equals null, does not equal 0, and differs from any number, as list.9 shows.
        const cJSON* actual = ScriptRunner::lookup(dump.root, c.path);
        EXPECT_EQ(ScriptRunner::compare(actual, c.op, c.value), c.holds) << c.path << " " << c.op << " " << c.value;
    }
}

// Line numbers count comments and blank lines too, so the bad tap on the third line is reported as
// 3. A number can be readable and still be refused: 1e30 parses but is above 86400, one day in
// seconds. A drag must last longer than 0, while a wait has 0 within its range.
TEST(ScriptRunnerTest, BadLinesAreNamedByNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"wait 1\nfly 2\n", "s.txt:2: unknown command 'fly'"},
        {"tap 1\n", "s.txt:1: tap takes 2 arguments, got 1"},
        {"# comment\n\ntap x 2\n", "s.txt:3: 'x' is not a number"},
        {"key hyperspace\n", "s.txt:1: unknown key 'hyperspace' (back, escape, space, enter, tab, left, right, up, "
                              "down, pageup, pagedown, f11, shift, a letter or a digit)"},
        {"key hold left\n", "s.txt:1: key takes NAME, or down or up and a NAME"},
        {"key down pageup\nkey up f13\n", "s.txt:2: unknown key 'f13' (back, escape, space, enter, tab, left, right, "
                                         "up, down, pageup, pagedown, f11, shift, a letter or a digit)"},
        {"expect a ~ 1\n", "s.txt:1: unknown comparison '~' (== != < <= > >= contains)"},
        {"until a == 1\n", "s.txt:1: until needs PATH OP VALUE SECONDS"},
        {"clock 5\n", "s.txt:1: clock needs a signed number of seconds, like +3600"},
        {"net maybe\n", "s.txt:1: net needs on or off"},
        {"touch press 1 2\n", "s.txt:1: touch needs down, move or up"},
        {"window 1280\n", "s.txt:1: window needs a size like 1280x720, 64 to 16384 each way"},
        {"window 1280x720x2\n", "s.txt:1: window needs a size like 1280x720, 64 to 16384 each way"},
        {"window 32x720\n", "s.txt:1: window needs a size like 1280x720, 64 to 16384 each way"},
        {"mouse click 1 2\n", "s.txt:1: mouse needs down, move or up"},
        {"drag 0 0 1 1 0\n", "s.txt:1: drag needs a duration above 0 and up to 86400 seconds"},
        {"drag 0 0 1 1 1e30\n", "s.txt:1: drag needs a duration above 0 and up to 86400 seconds"},
        {"wait 1e30\n", "s.txt:1: wait needs a time of 0 to 86400 seconds"},
        {"wait -1\n", "s.txt:1: wait needs a time of 0 to 86400 seconds"},
        {"until a == 1 1e30\n", "s.txt:1: until needs a time limit of 0 to 86400 seconds last"},
    };
    for (const auto& c : cases) {
        // A new runner and an empty error for each row, so nothing from the previous script can
        // affect this one.
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.parse(c.text, "s.txt", error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
    // The forms that must pass: a comment after a command, a quoted value with a space in it, and
    // a clock step with its sign, where the unsigned "clock 5" above was refused.
    ScriptRunner ok;
    std::string error;
    EXPECT_TRUE(ok.parse("wait 0.5 # trailing comment\nkey back\nexpect a.b == \"two words\"\nclock -60\n", "s.txt",
                         error))
        << error;
}
