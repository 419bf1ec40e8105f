/*
 * Looks for reasons why a stage that already parsed could still not be won, and for map gates that
 * ask for more stars than can be earned. checkStage compares the launcher's colours with the
 * board's, then has boardFates work out once what becomes of the cells and hands that grid to the
 * check for the stage's mode. Findings gathers the messages in the order they turn up. checkMap
 * works on raw JSON text instead and shares only the message format.
 */
#include "tools/stagec/StageCheck.h"

#include "game/board/BoardReach.h"
#include "tools/stagec/StageSource.h"

#include <cjson/cJSON.h>

#include <memory>
#include <set>

namespace {

constexpr uint32_t kRescue = 7;
constexpr uint32_t kColourChanger = 13;
constexpr uint32_t kStarsPerStage = 3;

// Plain colours only. A random cell or a colour changer has no fixed colour to match, so
// checkColours tracks those with a flag.
bool isColour(uint32_t v) { return v >= 1 && v <= 5; }

std::string at(const std::string& name, int line, const std::string& reason) {
    return name + ":" + std::to_string(line) + ": " + reason;
}

std::string cellName(size_t r, size_t c) { return "row " + std::to_string(r) + " column " + std::to_string(c); }

std::string colourList(const std::set<uint32_t>& colours) {
    std::string out;
    for (uint32_t c : colours) out += (out.empty() ? "" : " ") + std::to_string(c);
    return out;
}

// One stage's findings, each at the source line it concerns.
struct Findings {
    // These refer to the caller's objects, so a Findings must not outlive the stage or the name it
    // was built from.
    const StageSource& stage;
    const STAGE_PROTO& s;
    const std::string& name;
    std::vector<std::string> out;

    void add(int line, const std::string& reason) { out.push_back(at(name, line, reason)); }
    int rowLine(size_t r) const { return stage.lineOf("board") + 1 + int(r); }
    // A source may leave 'goal' out where the parser can count it from the board; findings then
    // point at the 'mode' line.
    int goalLine() const { return stage.lineOf("goal") ? stage.lineOf("goal") : stage.lineOf("mode"); }
};

// Colours: a random queue draws from the board, so only a written queue can miss one.
void checkColours(Findings& f) {
    const STAGE_PROTO& s = f.s;
    std::set<uint32_t> onBoard, sent;
    bool boardAnyColour = false;  // random cells and colour changers may turn into any colour
    for (const auto& row : s.rows)
        for (const BLIB_PROTO& b : row) {
            if (isColour(b.value)) onBoard.insert(b.value);
            boardAnyColour = boardAnyColour || b.value == kRandomColourValue || b.value == kColourChanger;
        }
    // Unlimited shots come without a written queue, so they count as random here.
    bool sendsAnyColour = s.randomSend || s.shots == 0;
    for (const BLIB_PROTO& b : s.sendProtos) {
        if (isColour(b.value)) sent.insert(b.value);
        sendsAnyColour = sendsAnyColour || b.value == kRandomColourValue;
    }
    const int sendLine = f.stage.lineOf("send");
    auto notIn = [](const std::set<uint32_t>& these, const std::set<uint32_t>& those) {
        std::set<uint32_t> out;
        for (uint32_t c : these)
            if (!those.count(c)) out.insert(c);
        return out;
    };
    // With colours 1, 2 and 3 on the board and only 1 and 2 in the queue, missing is {3}. One
    // random bubble in the queue silences this, since it might be a 3.
    if (const auto missing = notIn(onBoard, sent); !sendsAnyColour && !missing.empty())
        f.add(sendLine, "the launcher never sends colour " + colourList(missing) + ", which the board holds");
    if (const auto extra = notIn(sent, onBoard); !boardAnyColour && !extra.empty())
        f.add(sendLine, "the launcher sends colour " + colourList(extra) + ", which the board never holds");
    // Zero shots means unlimited and must be left out, or it would compare as too few. Four
    // colours on the board with 3 shots are reported, with 4 shots they are not.
    if (s.shots != 0 && s.shots < onBoard.size())
        f.add(f.stage.lineOf("shots"), std::to_string(s.shots) + " shots cannot clear the board's " +
                                           std::to_string(onBoard.size()) + " colours");
}

using Fates = std::vector<std::vector<CellFate>>;

// A target counts as freeable unless its fate is Stays. With three targets, one of them stuck, a
// goal of 3 gives two findings (the target and the goal), while a goal of 2 gives only the first.
void checkRescues(Findings& f, const Fates& fates) {
    const STAGE_PROTO& s = f.s;
    unsigned freeable = 0;
    for (size_t r = 0; r < s.rows.size(); ++r)
        for (const BLIB_PROTO& b : s.rows[r]) {
            if (b.value != kRescue) continue;
            if (fates[r][b.col] != CellFate::Stays) ++freeable;
            else f.add(f.rowLine(r), "the rescue target at " + cellName(r, b.col) +
                                         " is held up by bubbles no shot can break");
        }
    if (freeable < s.goal)
        f.add(f.goalLine(), "the goal of " + std::to_string(s.goal) + " targets exceeds the " +
                                std::to_string(freeable) + " that can be freed");
}

void checkTopRow(Findings& f, const Fates& fates) {
    const STAGE_PROTO& s = f.s;
    unsigned clearable = 0;
    // Needs at least one row, which a successful parse guarantees. Empty and unbreakable cells are
    // skipped because they are not bubbles the goal can count on.
    for (const BLIB_PROTO& b : s.rows.front()) {
        if (b.value == 0 || isUnbreakableValue(b.value)) continue;
        if (fates[0][b.col] != CellFate::Stays) ++clearable;
        else f.add(f.rowLine(0), "the top bubble at " + cellName(0, b.col) +
                                     " is walled in by bubbles no shot can break");
    }
    if (clearable < s.goal)
        f.add(f.goalLine(), "the goal of " + std::to_string(s.goal) + " top bubbles exceeds the " +
                                std::to_string(clearable) + " a shot can reach");
}

// Won on an empty board: one bubble that stays loses the stage, and one finding says it (the rest are
// the same fault).
void checkEmptied(Findings& f, const Fates& fates) {
    const STAGE_PROTO& s = f.s;
    // Rows run from the top, so the bubble named is the first stuck one in reading order.
    for (size_t r = 0; r < s.rows.size(); ++r)
        for (const BLIB_PROTO& b : s.rows[r])
            if (b.value != 0 && fates[r][b.col] == CellFate::Stays) {
                f.add(f.rowLine(r), "the board cannot be emptied: the bubble at " + cellName(r, b.col) +
                                        " can neither break nor fall");
                return;
            }
}

}  // namespace

std::vector<std::string> StageCheck::checkStage(const StageSource& stage, const std::string& name) {
    Findings f{stage, stage.proto(), name, {}};
    checkColours(f);
    // What no shot can ever remove.
    const Fates fates = boardFates(f.s);
    // The fates must come from the same rows the checks walk, as they are looked up by row index
    // and column.
    switch (f.s.mode) {
    case MODE_SAVING: checkRescues(f, fates); break;
    case MODE_TOPING: checkTopRow(f, fates); break;
    case MODE_TIMING:
    case MODE_DOWNING: checkEmptied(f, fates); break;
    }
    // A member of a local is not moved implicitly; without std::move the list would be copied.
    return std::move(f.out);
}

std::vector<std::string> StageCheck::checkMap(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    // The line each point of the root array starts on: cJSON keeps no positions.
    std::vector<int> lines;
    int line = 1, depth = 0;
    bool inString = false;
    // A small scan that only tracks strings and nesting; cJSON judges the syntax afterwards.
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\n') ++line;
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and later brackets
            // are not miscounted.
            if (ch == '\\') ++i;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') inString = true;
        else if (ch == '[' || ch == '{') {
            // Depth 1 is directly inside the root array. In [{"a":{}}] the outer brace is recorded
            // and the inner one, at depth 2, is not.
            if (ch == '{' && depth == 1) lines.push_back(line);
            ++depth;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    // The deleter frees the tree on both returns. A failed parse gives null, which cJSON_IsArray
    // answers with false.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.c_str()), cJSON_Delete);
    if (!cJSON_IsArray(root.get())) return {name + ":1: not a JSON array of map points"};
    unsigned stages = 0;
    size_t index = 0;
    for (const cJSON* p = root->child; p; p = p->next, ++index) {
        const int pointLine = index < lines.size() ? lines[index] : 1;
        // Whatever lacks a true "gate" counts as a stage. The count runs on past gates, so each
        // gate is measured against all stages before it.
        if (!cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(p, "gate"))) {
            ++stages;
            continue;
        }
        const cJSON* need = cJSON_GetObjectItemCaseSensitive(p, "stars");
        // Four stages give at most 12 stars, so a gate asking for 12 passes and one asking for 13
        // is reported. A gate without a numeric "stars" is passed over.
        if (cJSON_IsNumber(need) && need->valuedouble > double(stages * kStarsPerStage))
            out.push_back(at(name, pointLine,
                             "the gate needs " + std::to_string(long(need->valuedouble)) + " stars, but the " +
                                 std::to_string(stages) + " stages before it give at most " +
                                 std::to_string(stages * kStarsPerStage)));
    }
    return out;
}
