/*
 * Parses a script with one command per line, checks each against a table of verbs, then plays the
 * lines from beforeFrame(), back to back until one has to wait. The waiting line stays in
 * m_current with its start and length in game time, and stepWait() decides on each later frame
 * whether it is done. Touches, keys and text go to the event dispatcher, while screenshots, the
 * network, the window and the mouse go through callbacks the owner sets. A failed line sets
 * m_failed and the script carries on, except that an until that times out also sets m_aborted.
 * run() and stepWait() index and convert arguments unchecked, so they rely on parse() having
 * accepted the line.
 */
#include "game/app/ScriptRunner.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/InputBindings.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "game/app/Dump.h"

namespace {
using blib::KeyCode;

// Game time is a sum of frame steps; a wait of S seconds ends on the frame that reaches S within rounding.
constexpr double kTimeEpsilon = 1e-6;
// The longest a line may hold the script: a day of game time is five million frames already.
constexpr double kMaxWait = 86400;
// tap, drag and touch share this one id, so a script has a single finger.
constexpr int kScriptTouchId = 0;

// The whole word has to be consumed, so "12px" is refused, and so are "nan" and values that
// overflow to infinity, like 1e999. `out` is written only on success.
bool isNumber(const std::string& s, double* out = nullptr) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
}

// For words isNumber() has already accepted; anything else would quietly read as 0.
double num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

bool isOp(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "contains";
}

// Cuts at any run of blanks and knows no quoting, so a word is never empty and a file name with a
// space in it cannot be a single argument.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Joins the words of [from, to) with single spaces. The original spacing is gone after split(), so
// "type a   b" sends "a b".
std::string join(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + words[i];
    return s;
}

// The printed text is allocated by cJSON and has to go back through cJSON_free once copied.
std::string describe(const cJSON* v) {
    if (!v) return "(absent)";
    char* s = cJSON_PrintUnformatted(v);
    std::string out = s ? s : "?";
    cJSON_free(s);
    return out;
}

blib::EventDispatcher* events() { return blib::Director::getInstance()->getEventDispatcher(); }
double gameTime() { return blib::Director::getInstance()->getGameTime(); }
}  // namespace

bool ScriptRunner::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens like a file and then yields nothing, which would pass for an
    // empty script.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a script";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read the script";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), path, error);
}

bool ScriptRunner::parse(const std::string& text, const std::string& name, std::string& error) {
    m_name = name;
    m_lines.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        // A # starts a comment even in the middle of a word, so no argument can contain one.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        auto words = split(raw);
        if (words.empty()) continue;
        Line line{number, words[0], {words.begin() + 1, words.end()}};
        std::string why;
        if (!check(line, why)) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        m_lines.push_back(std::move(line));
    }
    return true;
}

namespace {

// One script line's words after its verb, checked before the script runs; each check leaves the first
// thing wrong in `why`.
struct LineCheck {
    const std::string& verb;
    const std::vector<std::string>& a;
    std::string& why;

    // Returns false in every case, so a check can end in `condition || c.fail(...)`.
    bool fail(const std::string& reason) {
        why = reason;
        return false;
    }
    // Tests the half-open range [from, to) without looking at the size, so count() has to come
    // first.
    bool numbers(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!isNumber(a[i])) return fail("'" + a[i] + "' is not a number");
        return true;
    }
    bool count(size_t n) {
        if (a.size() == n) return true;
        return fail(verb + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", got " +
                    std::to_string(a.size()));
    }
    // down, move or up, then a point.
    bool pointer() {
        if (!count(3)) return false;
        if (a[0] != "down" && a[0] != "move" && a[0] != "up") return fail(verb + " needs down, move or up");
        return numbers(1, 3);
    }
    // The operator is the second word; callers make sure there are enough words before asking.
    bool comparison() {
        return isOp(a[1]) || fail("unknown comparison '" + a[1] + "' (== != < <= > >= contains)");
    }
};

bool checkWait(LineCheck& c) {
    if (!c.count(1) || !c.numbers(0, 1)) return false;
    const double seconds = num(c.a[0]);
    return (seconds >= 0 && seconds <= kMaxWait) || c.fail("wait needs a time of 0 to 86400 seconds");
}

bool checkTap(LineCheck& c) { return c.count(2) && c.numbers(0, 2); }

// The arguments are the start point, the end point and the seconds. Zero seconds is refused here,
// though wait accepts it.
bool checkDrag(LineCheck& c) {
    if (!c.count(5) || !c.numbers(0, 5)) return false;
    const double seconds = num(c.a[4]);
    return (seconds > 0 && seconds <= kMaxWait) || c.fail("drag needs a duration above 0 and up to 86400 seconds");
}

bool checkPointer(LineCheck& c) { return c.pointer(); }

bool checkKey(LineCheck& c) {
    const auto& a = c.a;
    // The first word is a direction only when a second one follows: "key down" taps the down
    // arrow, while "key down left" holds the left arrow.
    if (a.size() == 2 && a[0] != "down" && a[0] != "up") return c.fail("key takes NAME, or down or up and a NAME");
    if (a.size() != 1 && !c.count(2)) return false;
    if (blib::InputBindings::keyFromName(a.back()) == KeyCode::NONE)
        return c.fail("unknown key '" + a.back() +
                      "' (back, escape, space, enter, tab, left, right, up, down, pageup, pagedown, f11, shift, "
                      "a letter or a digit)");
    return true;
}

bool checkType(LineCheck& c) { return !c.a.empty() || c.fail("type needs text"); }

bool checkOneWord(LineCheck& c) { return c.count(1); }

// VALUE may run over several words, since everything from the third word on is joined before
// comparing.
bool checkExpect(LineCheck& c) {
    if (c.a.size() < 3) return c.fail("expect needs PATH OP VALUE");
    return c.comparison();
}

// The last word is the time limit and what lies between the operator and it is the value: "until
// a.b == 3 10" waits up to 10 seconds for 3.
bool checkUntil(LineCheck& c) {
    const auto& a = c.a;
    if (a.size() < 4) return c.fail("until needs PATH OP VALUE SECONDS");
    if (!c.comparison()) return false;
    if (!isNumber(a.back()) || num(a.back()) < 0 || num(a.back()) > kMaxWait)
        return c.fail("until needs a time limit of 0 to 86400 seconds last");
    return true;
}

bool checkClock(LineCheck& c) {
    if (!c.count(1)) return false;
    const std::string& shift = c.a[0];
    // The sign is required, so an unsigned number is refused. Reading the first character is fine
    // because split() yields no empty words.
    if ((shift[0] != '+' && shift[0] != '-') || !isNumber(shift))
        return c.fail("clock needs a signed number of seconds, like +3600");
    return true;
}

bool checkNet(LineCheck& c) {
    if (!c.count(1)) return false;
    return c.a[0] == "on" || c.a[0] == "off" || c.fail("net needs on or off");
}

bool checkWindow(LineCheck& c) {
    unsigned w = 0, h = 0;
    char x = 0, rest = 0;
    if (!c.count(1)) return false;
    // The fourth field is there to catch leftovers: "1280x720" fills three fields and passes,
    // "1280x720p" fills four and is refused.
    if (std::sscanf(c.a[0].c_str(), "%u%c%u%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 64 || h < 64 ||
        w > 16384 || h > 16384)
        return c.fail("window needs a size like 1280x720, 64 to 16384 each way");
    return true;
}

using VerbCheck = bool (*)(LineCheck&);
// Verbs accepted at load time. run() has its own chain of verbs, so a new one has to be added in
// both places: a verb listed only here would pass the check and then do nothing.
const std::pair<const char*, VerbCheck> kVerbs[] = {
    {"wait", checkWait},     {"tap", checkTap},       {"drag", checkDrag},     {"touch", checkPointer},
    {"key", checkKey},       {"type", checkType},     {"shot", checkOneWord},  {"dump", checkOneWord},
    {"expect", checkExpect}, {"until", checkUntil},   {"clock", checkClock},   {"net", checkNet},
    {"window", checkWindow}, {"mouse", checkPointer},
};

}  // namespace

bool ScriptRunner::check(const Line& l, std::string& why) const {
    LineCheck c{l.verb, l.args, why};
    for (const auto& [verb, checkLine] : kVerbs)
        if (l.verb == verb) return checkLine(c);
    return c.fail("unknown command '" + l.verb + "'");
}

// The last of the leading net lines wins: "net off", "net on", "tap 5 5" gives true, and a script
// that starts with another verb gives no value. m_next does not move, so the same lines run again
// in their turn.
std::optional<bool> ScriptRunner::leadingNet() const {
    std::optional<bool> on;
    for (const Line& l : m_lines) {
        if (l.verb != "net") break;
        on = l.args[0] == "on";
    }
    return on;
}

std::string ScriptRunner::stoppedAt() const {
    // m_next is already past a line that waits, so the waiting line has to be asked for first.
    if (m_waiting && m_current) return where(*m_current);
    if (m_next < m_lines.size()) return where(m_lines[m_next]);
    return {};
}

std::string ScriptRunner::where(const Line& line) const { return m_name + ":" + std::to_string(line.number); }

// A line that starts a wait is stepped once in the same call, so "wait 0" or an until that already
// holds costs no frame. After a timed-out until the loop is not entered again.
void ScriptRunner::beforeFrame() {
    while (!m_aborted) {
        if (m_waiting && !stepWait()) return;
        if (m_next >= m_lines.size()) return;
        run(m_lines[m_next++]);
    }
}

void ScriptRunner::run(const Line& l) {
    const auto& a = l.args;
    const std::string& v = l.verb;
    auto point = [&](size_t i) { return blib::Vec2(static_cast<float>(num(a[i])), static_cast<float>(num(a[i + 1]))); };
    // Keeps a pointer to the line, so `l` has to be an element of m_lines and m_lines must not
    // change until the wait is over.
    auto beginWait = [&](double seconds) {
        m_waiting = true;
        m_current = &l;
        m_waitStart = gameTime();
        m_waitLength = seconds;
    };
    if (v == "wait") {
        beginWait(num(a[0]));
    } else if (v == "tap") {
        // Press and release go out in the same call, with no frame between them.
        events()->dispatchTouchBegan(kScriptTouchId, point(0));
        events()->dispatchTouchEnded(kScriptTouchId, point(0));
    } else if (v == "drag") {
        // Only the press happens here; stepWait() sends the moves and the release.
        events()->dispatchTouchBegan(kScriptTouchId, point(0));
        beginWait(num(a[4]));
    } else if (v == "touch") {
        const blib::Vec2 p = point(1);
        if (a[0] == "down") events()->dispatchTouchBegan(kScriptTouchId, p);
        else if (a[0] == "move") events()->dispatchTouchMoved(kScriptTouchId, p);
        else events()->dispatchTouchEnded(kScriptTouchId, p);
    } else if (v == "key") {
        const KeyCode key = blib::InputBindings::keyFromName(a.back());
        // A lone name passes both tests and so gives a press and then a release at once.
        if (a.size() == 1 || a[0] == "down") events()->dispatchKey(key, true);
        if (a.size() == 1 || a[0] == "up") events()->dispatchKey(key, false);
    } else if (v == "type") {
        std::string text = join(a, 0, a.size());
        // The event carries the address of a local string that dies with this branch, so a
        // listener has to copy what it wants to keep.
        events()->dispatchCustomEvent("blib_text_input", &text);
    } else if (v == "shot") {
        // An unset callback counts as a failure here, as it does for window and mouse; net just
        // skips it.
        if (!onShot || !onShot(a[0])) {
            std::fprintf(stderr, "%s: could not write the screenshot %s\n", where(l).c_str(), a[0].c_str());
            m_failed = true;
        }
    } else if (v == "dump") {
        const std::string text = Dump::text(true) + "\n";
        // A dash sends the dump to standard output, flushed so that it is out before the next line
        // runs.
        if (a[0] == "-") {
            std::fputs(text.c_str(), stdout);
            std::fflush(stdout);
        } else if (!blib::FileUtils::writeStringToFile(text, a[0])) {
            std::fprintf(stderr, "%s: could not write %s\n", where(l).c_str(), a[0].c_str());
            m_failed = true;
        }
    } else if (v == "expect") {
        // `actual` points into this tree, so the failure message has to be printed before the tree
        // is deleted.
        cJSON* root = Dump::build();
        const cJSON* actual = lookup(root, a[0]);
        const std::string expected = join(a, 2, a.size());
        if (!compare(actual, a[1], expected)) {
            std::fprintf(stderr, "%s: expect %s %s %s failed: it is %s\n", where(l).c_str(), a[0].c_str(),
                         a[1].c_str(), expected.c_str(), describe(actual).c_str());
            m_failed = true;
        }
        cJSON_Delete(root);
    } else if (v == "until") {
        beginWait(num(a.back()));
    } else if (v == "clock") {
        blib::Clock::shiftDeviceTime(num(a[0]));
    } else if (v == "net") {
        if (onNet) onNet(a[0] == "on");
    } else if (v == "window") {
        unsigned w = 0, h = 0;
        // checkWindow() has already proved the form and the range, so both values are set and fit
        // an int.
        std::sscanf(a[0].c_str(), "%ux%u", &w, &h);
        if (!onWindow || !onWindow(static_cast<int>(w), static_cast<int>(h))) {
            std::fprintf(stderr, "%s: there is no window to resize\n", where(l).c_str());
            m_failed = true;
        }
    } else if (v == "mouse") {
        if (!onMouse || !onMouse(a[0], static_cast<float>(num(a[1])), static_cast<float>(num(a[2])))) {
            std::fprintf(stderr, "%s: there is no view to send the mouse to\n", where(l).c_str());
            m_failed = true;
        }
    }
}

// Advances the line being waited on by one frame; true when it is done.
bool ScriptRunner::stepWait() {
    const Line& l = *m_current;
    const auto& a = l.args;
    const double elapsed = gameTime() - m_waitStart;
    // Thirty steps of 1/60 s may add up to a hair under 0.5; without the margin "wait 0.5" could
    // then take a 31st frame.
    const bool timeUp = elapsed + kTimeEpsilon >= m_waitLength;
    if (l.verb == "drag") {
        const blib::Vec2 from(static_cast<float>(num(a[0])), static_cast<float>(num(a[1])));
        const blib::Vec2 to(static_cast<float>(num(a[2])), static_cast<float>(num(a[3])));
        // Progress follows elapsed time, not a count of frames: a drag from x 100 to x 300 over 2
        // s is at t = 0.25, x = 150, after 0.5 s. At the end t is set to exactly 1, so the last
        // move lands on the end point before the release.
        const float t = timeUp ? 1.0f : static_cast<float>(elapsed / m_waitLength);
        events()->dispatchTouchMoved(kScriptTouchId, from + (to - from) * t);
        if (!timeUp) return false;
        events()->dispatchTouchEnded(kScriptTouchId, to);
    } else if (l.verb == "until") {
        cJSON* root = Dump::build();
        const cJSON* actual = lookup(root, a[0]);
        // The condition is tested before the time limit counts, so one that comes true on the very
        // last frame still succeeds, and a limit of 0 gives it a single try.
        const bool held = compare(actual, a[1], join(a, 2, a.size() - 1));
        if (!held && timeUp) {
            std::fprintf(stderr, "%s: until %s %s %s did not hold within %s s: it is %s\n", where(l).c_str(),
                         a[0].c_str(), a[1].c_str(), join(a, 2, a.size() - 1).c_str(), a.back().c_str(),
                         describe(actual).c_str());
            m_failed = true;
            // m_waiting stays set on this path, so stoppedAt() names this until line and
            // isFinished() remains false.
            m_aborted = true;
        }
        cJSON_Delete(root);
        if (!held) return false;
    } else if (!timeUp) {
        return false;
    }
    m_waiting = false;
    m_current = nullptr;
    return true;
}

// Goes down one level per dotted part: a number picks an array element, a name an object member. A
// missing member or an index past the end makes `node` null and ends the loop, and a path that
// goes on below a plain value gives null too. The result belongs to `root` and is gone when that
// is deleted.
const cJSON* ScriptRunner::lookup(const cJSON* root, const std::string& path) {
    const cJSON* node = root;
    std::istringstream in(path);
    for (std::string part; node && std::getline(in, part, '.');) {
        if (cJSON_IsArray(node)) {
            double index = -1;
            if (!isNumber(part, &index) || index < 0) return nullptr;
            node = cJSON_GetArrayItem(node, static_cast<int>(index));
        } else if (cJSON_IsObject(node)) {
            node = cJSON_GetObjectItemCaseSensitive(node, part.c_str());
        } else {
            return nullptr;
        }
    }
    return node;
}

bool ScriptRunner::compare(const cJSON* actual, const std::string& op, const std::string& expectedText) {
    // The script's value is JSON when it reads as JSON, a plain word otherwise.
    cJSON* expected = cJSON_Parse(expectedText.c_str());
    // From here on `expected` is a parsed value or a string: 3 is a number, true a boolean, and a
    // bare word such as start becomes a string.
    if (!expected) expected = cJSON_CreateString(expectedText.c_str());
    bool result = false;
    const bool bothNumbers = actual && cJSON_IsNumber(actual) && cJSON_IsNumber(expected);
    // Two numbers are equal within a billionth of the expected value, but never tighter than 1e-9:
    // 2000 allows a difference of 2e-6, and 0.5 allows 1e-9. Other values go through
    // cJSON_Compare, so the string "3" does not equal the number 3.
    if (op == "==" || op == "!=") {
        bool equal;
        // An absent value equals only null, so "== null" holds for a missing key as well as for a
        // null one, and "!= 5" holds for a missing key.
        if (!actual)
            equal = cJSON_IsNull(expected);
        else if (bothNumbers)
            equal = std::fabs(actual->valuedouble - expected->valuedouble) <= 1e-9 * std::max(1.0, std::fabs(expected->valuedouble));
        else
            equal = cJSON_Compare(actual, expected, true);
        result = (op == "==") == equal;
    } else if (op == "contains") {
        // contains looks for a substring in a string, an element in an array and a key in an
        // object; other pairings are false. A bare 3 reads as a number, so finding that digit in a
        // string takes quotes around it.
        if (actual && cJSON_IsString(actual) && cJSON_IsString(expected))
            result = std::string(actual->valuestring).find(expected->valuestring) != std::string::npos;
        else if (actual && cJSON_IsArray(actual)) {
            // Numbers in an array have to match exactly, without the tolerance == has.
            for (const cJSON* item = actual->child; item && !result; item = item->next)
                result = cJSON_IsNumber(item) && cJSON_IsNumber(expected)
                             ? item->valuedouble == expected->valuedouble
                             : cJSON_Compare(item, expected, true);
        } else if (actual && cJSON_IsObject(actual) && cJSON_IsString(expected))
            result = cJSON_GetObjectItemCaseSensitive(actual, expected->valuestring) != nullptr;
    } else if (bothNumbers) {
        const double x = actual->valuedouble, y = expected->valuedouble;
        // Ordering is defined for two numbers only; with anything else the result stays false,
        // whichever way the comparison points. The last case stands for >=, so a new operator in
        // isOp() needs its own branch above.
        result = op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
    }
    // Only `expected` is owned here; `actual` stays with the caller's tree.
    cJSON_Delete(expected);
    return result;
}
