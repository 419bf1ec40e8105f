/*
 * Reads the text form of a stage into a STAGE_PROTO, stopping at the first error. It works in two
 * passes: readLines sends each line to its keyword's reader, which fills a Draft, and then the
 * board, queue and goal are built and checked against each other. The second pass exists because
 * keywords may come in any order, so a row's width or the queue's length can depend on a line
 * further down. Parser carries the current line and the error message through both, and a false
 * return from a step means the message is set.
 */
#include "tools/stagec/StageSource.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace {

constexpr uint32_t kRescue = 7;

// In cell letters these are P, S, I, W and w. checkGoal takes them off the top row's count and
// refuses them there in timed and descending stages.
bool isIndestructible(uint32_t v) { return v == 7 || v == 10 || v == 11 || v == 15 || v == 16; }

// Case matters: W and w are different cells. Colours have no letter and are written as digits.
std::optional<uint32_t> valueOfLetter(char c) {
    switch (c) {
    case '.': return 0;
    case '?': return kRandomColourValue;
    case 'P': return kRescue;
    case 'L': return 8;
    case 'G': return 9;
    case 'S': return 10;
    case 'I': return 11;
    case 'D': return 12;
    case 'C': return 13;
    case 'F': return 14;
    case 'W': return 15;
    case 'w': return 16;
    case 'U': return 17;
    case 'B': return 18;
    case 'X': return 19;
    default: return std::nullopt;
    }
}

// Starts at 1 because parseCell uses 0 for a cell without a buff.
std::optional<uint32_t> buffOfLetter(char c) {
    switch (c) {
    case 'r': return 1;
    case 'i': return 2;
    case 'c': return 3;
    case 'h': return 4;
    case 'f': return 5;
    case 'a': return 6;
    default: return std::nullopt;
    }
}

// Splits at any whitespace, so tabs, repeated spaces and the carriage return of a Windows line
// ending do no harm.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole string must be digits: an empty string, "12x", "-1" and a value too big for 64 bits
// all give nullopt.
std::optional<uint64_t> toNumber(const std::string& s) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

struct Parser {
    std::string name;
    int line = 0;
    std::string error;

    // Keeps the first message and ignores later ones. It returns false so that callers can write
    // 'return fail(...)'.
    bool fail(const std::string& msg) {
        if (error.empty()) error = name + ":" + std::to_string(line) + ": " + msg;
        return false;
    }
    // For what is found wrong once every line is read, at the line that it concerns.
    bool failAt(int at, const std::string& msg) {
        line = at;
        return fail(msg);
    }
    // The limit `max` is what makes the callers' narrowing casts lossless, so it has to fit the
    // field the number ends up in. `out` is left alone on failure.
    bool number(const std::vector<std::string>& w, size_t i, uint64_t max, uint64_t& out) {
        if (i >= w.size()) return fail("'" + w[0] + "' needs a number");
        auto v = toNumber(w[i]);
        if (!v || *v > max) return fail("'" + w[i] + "' is not a number from 0 to " + std::to_string(max));
        out = *v;
        return true;
    }
    // Two words, as the keyword itself is w[0]. That element exists because readLines drops lines
    // without words.
    bool one(const std::vector<std::string>& w) {
        return w.size() == 2 || fail("'" + w[0] + "' takes exactly one value");
    }
    // A keyword with one number of 0 to `max`; with `notZero`, 0 is refused with that message.
    bool oneNumber(const std::vector<std::string>& w, uint64_t max, const char* notZero, uint64_t& out) {
        if (!one(w) || !number(w, 1, max, out)) return false;
        return !(notZero && out == 0) || fail(notZero);
    }
};

bool yesNo(Parser& p, const std::vector<std::string>& w, uint8_t& out) {
    if (!p.one(w)) return false;
    if (w[1] == "yes") out = 1;
    else if (w[1] == "no") out = 0;
    else return p.fail("'" + w[0] + "' is yes or no");
    return true;
}

bool parseMode(Parser& p, const std::vector<std::string>& w, StageMode& mode) {
    if (!p.one(w)) return false;
    static const std::pair<const char*, StageMode> names[] = {
        {"rescue", MODE_SAVING}, {"top", MODE_TOPING}, {"timed", MODE_TIMING}, {"down", MODE_DOWNING}};
    for (auto& [n, m] : names)
        if (w[1] == n) {
            mode = m;
            return true;
        }
    return p.fail("mode is rescue, top, timed or down");
}

// "Line=0 Board=1" or "1=0 2=1": 1-based item id = flag.
bool parseItems(Parser& p, const std::vector<std::string>& w, std::map<uint32_t, uint8_t>& flags) {
    static const char* itemNames[] = {"Line", "Board", "Cover", "Ultra", "Bomb", "Through"};
    for (size_t i = 1; i < w.size(); ++i) {
        auto eq = w[i].find('=');
        if (eq == std::string::npos) return p.fail("an item is written ID=FLAG, e.g. Cover=0");
        std::string key = w[i].substr(0, eq);
        uint32_t id = 0;
        // A name gives its position plus one, so Cover is 3; anything else must be a number from 1
        // to 6.
        for (uint32_t k = 0; k < 6; ++k)
            if (key == itemNames[k]) id = k + 1;
        if (id == 0) {
            auto n = toNumber(key);
            if (!n || *n < 1 || *n > 6) return p.fail("unknown item '" + key + "'");
            id = uint32_t(*n);
        }
        auto flag = toNumber(w[i].substr(eq + 1));
        if (!flag || *flag > 255) return p.fail("an item flag is a number from 0 to 255");
        // Duplicates are caught by id, not by spelling: "Line=0 1=1" is refused because both mean
        // item 1.
        if (!flags.emplace(id, uint8_t(*flag)).second) return p.fail("item '" + key + "' is listed twice");
    }
    return true;
}

// With firstRowType 0 the even rows are long; with 1 the odd rows are, so row 0 is short.
bool isLongRow(size_t row, uint32_t firstRowType) {
    return firstRowType == 0 ? row % 2 == 0 : row % 2 == 1;
}

using Words = std::vector<std::string>;

// What the lines of a source say, before the stage is checked as a whole.
struct Draft {
    STAGE_PROTO s;
    std::optional<uint32_t> number;
    std::map<std::string, int> lines;  // the first line of each keyword
    std::set<std::string> seen;
    // Kept as words, since 'top' may follow the board and decides whether a row has 11 or 10
    // cells.
    std::vector<Words> board;  // top row first
    int boardLine = 0;
    bool inBoard = false;
    std::vector<std::string> sendCodes;
    bool sendRandom = false, sendRepeat = false;
    int sendLine = 0;
    // Tells an omitted goal, which may be filled in from the board, from a written 'goal 0', which
    // is not replaced.
    bool goalGiven = false;
    int endLine = 0;  // the last line of the source
};

bool readStage(Parser& p, const Words& w, Draft& d) {
    uint64_t n = 0;
    const bool ok = p.oneNumber(w, 65535, "stage numbers start at 1", n);
    // Stored even when refused; the false return stops the parse before the stage is used. The
    // other number readers do the same.
    d.number = uint32_t(n);
    return ok;
}

bool readMode(Parser& p, const Words& w, Draft& d) { return parseMode(p, w, d.s.mode); }

bool readTop(Parser& p, const Words& w, Draft& d) {
    if (!p.one(w)) return false;
    if (w[1] == "long") d.s.firstRowType = 0;
    else if (w[1] == "short") d.s.firstRowType = 1;
    else return p.fail("top is long or short (the stagger of the top row)");
    return true;
}

bool readGoal(Parser& p, const Words& w, Draft& d) {
    uint64_t n = 0;
    const bool ok = p.oneNumber(w, 65535, nullptr, n);
    d.s.goal = uint16_t(n);
    d.goalGiven = true;
    return ok;
}

bool readShots(Parser& p, const Words& w, Draft& d) {
    // Unlimited is stored as 0, which is why a written 0 is refused below: it would silently lift
    // the limit.
    if (w.size() == 2 && w[1] == "unlimited") {
        d.s.shots = 0;
        return true;
    }
    uint64_t n = 0;
    const bool ok = p.oneNumber(w, 255, "write 'shots unlimited' for no limit", n);
    d.s.shots = uint8_t(n);
    return ok;
}

bool readStars(Parser& p, const Words& w, Draft& d) {
    if (w.size() != 4) return p.fail("stars takes three scores");
    std::vector<uint32_t>& scores = d.s.starScores;
    for (size_t i = 1; i < 4; ++i) {
        uint64_t n = 0;
        if (!p.number(w, i, 0xffffffffu, n)) return false;
        // Each score must beat the one before it, so 'stars 100 200 200' fails at the third.
        if (n == 0 || (!scores.empty() && n <= scores.back())) return p.fail("star scores are positive and ascending");
        scores.push_back(uint32_t(n));
    }
    return true;
}

bool readBackground(Parser& p, const Words& w, Draft& d) {
    uint64_t n = 0;
    const bool ok = p.oneNumber(w, 255, "background themes start at 1", n);
    d.s.background = uint8_t(n);
    return ok;
}

bool readGuide(Parser& p, const Words& w, Draft& d) {
    uint64_t n = 0;
    const bool ok = p.oneNumber(w, 255, nullptr, n);
    d.s.guide = uint8_t(n);
    return ok;
}

bool readShuffle(Parser& p, const Words& w, Draft& d) { return yesNo(p, w, d.s.shuffleColor); }

bool readItems(Parser& p, const Words& w, Draft& d) { return parseItems(p, w, d.s.itemFlags); }

// "send" may take several lines; "..." after the last code repeats the queue.
bool readSend(Parser& p, const Words& w, Draft& d) {
    // Remembers the first 'send' line, where later errors about the whole queue are reported.
    if (d.sendLine == 0) d.sendLine = p.line;
    // Only a lone 'random' has this meaning; among other codes it is kept as a code and refused
    // when the queue is built.
    if (w.size() == 2 && w[1] == "random") {
        d.sendRandom = true;
        return true;
    }
    // Once a line has ended in '...', a further line of codes is an error, because nothing could
    // follow an endless repeat.
    if (d.sendRepeat) return p.fail("'...' ends the launcher queue");
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "...") d.sendRepeat = true;
        else if (d.sendRepeat) return p.fail("'...' ends the launcher queue");
        else d.sendCodes.push_back(w[i]);
    }
    return true;
}

bool readBoard(Parser& p, const Words& w, Draft& d) {
    const bool ok = w.size() == 1 || p.fail("the rows follow on the next lines, closed by 'end'");
    // From here readLine takes lines as rows until 'end', so keywords are not recognised inside
    // the board.
    d.inBoard = true;
    d.boardLine = p.line;
    return ok;
}

using Keyword = bool (*)(Parser&, const Words&, Draft&);
// A new keyword needs its reader here, and an entry in checkComplete as well if stages may not
// omit it.
const std::pair<const char*, Keyword> kKeywords[] = {
    {"stage", readStage},   {"mode", readMode},   {"top", readTop},         {"goal", readGoal},
    {"shots", readShots},   {"stars", readStars}, {"background", readBackground}, {"guide", readGuide},
    {"shuffle", readShuffle}, {"items", readItems}, {"send", readSend},     {"board", readBoard},
};

// One line of the source (comments stripped, split into words); false at its first error.
bool readLine(Parser& p, const Words& w, Draft& d) {
    if (d.inBoard) {
        if (w.size() == 1 && w[0] == "end") d.inBoard = false;
        else d.board.push_back(w);
        return true;
    }
    const std::string& key = w[0];
    // emplace keeps the first line of a keyword, so with several 'send' lines findings point at
    // the first.
    d.lines.emplace(key, p.line);
    // Only 'send' may repeat, since its lines add up to one queue.
    if (key != "send" && !d.seen.insert(key).second) return p.fail("'" + key + "' is given twice");
    for (const auto& [name, read] : kKeywords)
        if (key == name) return read(p, w, d);
    return p.fail("unknown keyword '" + key + "'");
}

bool readLines(Parser& p, const std::string& text, Draft& d) {
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank and comment lines are dropped, so messages match the line numbers
        // an editor shows.
        ++p.line;
        // Without a '#', find gives npos and substr keeps the whole line.
        const Words w = words(raw.substr(0, raw.find('#')));
        if (!w.empty() && !readLine(p, w, d)) return false;
    }
    d.endLine = p.line;
    return true;
}

// Every section there and closed.
bool checkComplete(Parser& p, const Draft& d) {
    // Must come first: an unclosed board swallows the keywords after it as rows, and they would
    // then be reported as missing. 'send' and 'goal' are not required here because the need for
    // them depends on shots and mode.
    if (d.inBoard) return p.failAt(d.endLine, "the board has no 'end'");
    for (const char* required : {"stage", "mode", "shots", "stars", "board", "background"})
        if (!d.seen.count(required)) return p.failAt(d.endLine, std::string("'") + required + "' is missing");
    if (d.board.empty()) return p.failAt(d.boardLine, "the board has no rows");
    if (d.board.size() > kMaxBoardRows) return p.failAt(d.boardLine, "the board has more than 255 rows");
    return true;
}

// What the goals are counted against.
struct BoardCounts {
    uint32_t rescues = 0;
    uint32_t topBubbles = 0;
    uint32_t topHard = 0;  // the top row's bubbles that no shot breaks
    // Stays -1 while no gap is found, as column 0 is a valid answer.
    int topGap = -1;       // the first empty column of row 0
};

bool buildRow(Parser& p, Draft& d, size_t r, BoardCounts& counts) {
    const int line = d.boardLine + 1 + int(r);
    const Words& cellsWritten = d.board[r];
    // Safe to decide only now that the 'top' line, wherever it stood, has been read.
    const size_t cells = isLongRow(r, d.s.firstRowType) ? 11 : 10;
    if (cellsWritten.size() != cells)
        return p.failAt(line, "row " + std::to_string(r) + " is a " + (cells == 11 ? "long" : "short") + " row of " +
                                  std::to_string(cells) + " cells, not " + std::to_string(cellsWritten.size()));
    std::vector<BLIB_PROTO> row;
    for (size_t c = 0; c < cells; ++c) {
        const std::string& cell = cellsWritten[c];
        BLIB_PROTO b;
        b.row = uint32_t(r);
        b.col = uint32_t(c);
        if (!StageSource::parseCell(cell, b.value, b.buff)) return p.failAt(line, "unknown cell '" + cell + "'");
        if (b.value > kLastBoardValue) return p.failAt(line, "'" + cell + "' is a launcher bubble");
        if (b.buff > kLastBuff) return p.failAt(line, "unknown buff in '" + cell + "'");
        // Adds 1 for a target and 0 otherwise. Targets count in every row, while the other
        // counters look at row 0 alone.
        counts.rescues += b.value == kRescue;
        if (r == 0 && b.value != 0) {
            ++counts.topBubbles;
            counts.topHard += isIndestructible(b.value);
        }
        if (r == 0 && b.value == 0 && counts.topGap < 0) counts.topGap = int(c);
        row.push_back(b);
    }
    d.s.rows.push_back(std::move(row));
    return true;
}

// Rows: the source is written top row first, as the player sees it.
bool buildBoard(Parser& p, Draft& d, BoardCounts& counts) {
    for (size_t r = 0; r < d.board.size(); ++r)
        if (!buildRow(p, d, r, counts)) return false;
    return counts.topBubbles != 0 || p.failAt(d.boardLine + 1, "the top row holds no bubble");
}

// Launcher queue: one definition per shot, or none for an unlimited stage (random bubbles).
bool buildQueue(Parser& p, Draft& d) {
    STAGE_PROTO& s = d.s;
    const std::vector<std::string>& codes = d.sendCodes;
    // The checks run from contradictions to lengths. Past them, the queue is random, or written
    // out with exactly one code per shot, or a repeating pattern no longer than the shots.
    if (d.sendRandom && !codes.empty()) return p.failAt(d.sendLine, "'send random' takes no codes");
    if (s.shots == 0 && (d.sendRandom || !codes.empty()))
        return p.failAt(d.sendLine, "a stage with unlimited shots has no launcher queue");
    if (s.shots != 0 && !d.sendRandom && codes.empty()) return p.failAt(d.endLine, "'send' is missing");
    if (d.sendRepeat && codes.empty()) return p.failAt(d.sendLine, "'...' repeats nothing");
    if (!d.sendRandom && !d.sendRepeat && s.shots != 0 && codes.size() != s.shots)
        return p.failAt(d.sendLine, "the launcher queue has " + std::to_string(codes.size()) + " bubbles for " +
                                        std::to_string(s.shots) + " shots");
    if (codes.size() > s.shots && s.shots != 0) return p.failAt(d.sendLine, "the launcher queue is longer than shots");
    s.randomSend = d.sendRandom;
    // One bubble per shot, even for a random queue. With unlimited shots the loop does not run and
    // the queue stays empty.
    for (size_t i = 0; s.shots != 0 && i < s.shots; ++i) {
        BLIB_PROTO b;
        if (d.sendRandom) {
            b.value = kRandomColourValue;
        } else {
            // Wraps round for '...': 5 shots with 'send 1 2 ...' give 1 2 1 2 1. The list cannot
            // be empty here, so the remainder is defined.
            const std::string& code = codes[i % codes.size()];
            // A launched bubble carries no buff, so a code such as 1r is refused although it is a
            // valid board cell.
            if (!StageSource::parseCell(code, b.value, b.buff) || b.buff != 0 || !isLaunchableValue(b.value))
                return p.failAt(d.sendLine, "'" + code + "' cannot be launched (colours 1-5, ?, U, B or X)");
        }
        s.sendProtos.push_back(b);
    }
    return true;
}

// Goals: the counters of the board model must be reachable from the board as written.
bool checkGoal(Parser& p, Draft& d, const BoardCounts& counts) {
    STAGE_PROTO& s = d.s;
    // at("mode") cannot throw, because checkComplete has already refused a source without a mode.
    const int goalLine = d.lines.count("goal") ? d.lines.at("goal") : d.lines.at("mode");
    // A top row of 11 bubbles with 2 stones leaves 9, so the goal may be 1 to 9 and defaults to 9.
    const uint32_t topBreakable = counts.topBubbles - counts.topHard;
    switch (s.mode) {
    case MODE_SAVING:
        if (counts.rescues == 0) return p.failAt(d.boardLine, "a rescue stage needs rescue targets (P) on the board");
        // The cast loses nothing: 255 rows of at most 11 cells hold fewer than 2805 targets.
        if (!d.goalGiven) s.goal = uint16_t(counts.rescues);
        if (s.goal == 0 || s.goal > counts.rescues)
            return p.failAt(goalLine, "goal must be 1 to " + std::to_string(counts.rescues) + " (the targets on the board)");
        break;
    case MODE_TOPING:
        // The level counts the top row's cells, not its bubbles: a gap would count as cleared at the start.
        if (counts.topGap >= 0)
            return p.failAt(d.boardLine + 1, "row 0 of a top stage has an empty cell in column " +
                                                 std::to_string(counts.topGap) + "; put a bubble in every cell of the top row");
        if (!d.goalGiven) s.goal = uint16_t(topBreakable);
        if (s.goal == 0 || s.goal > topBreakable)
            return p.failAt(goalLine, "goal must be 1 to " + std::to_string(topBreakable) +
                                          " (the breakable bubbles of the top row)");
        break;
    case MODE_TIMING:
        // Here the goal is a time, which the board cannot supply, so it has no default.
        if (!d.goalGiven || s.goal == 0) return p.failAt(goalLine, "a timed stage needs 'goal SECONDS'");
        // A timed stage is also won on an empty board and needs the top row check below. The mode
        // test on the next condition keeps its goal from being refused.
        [[fallthrough]];
    case MODE_DOWNING:
        if (s.mode == MODE_DOWNING && d.goalGiven) return p.failAt(goalLine, "a descending stage has no goal");
        if (counts.topHard)
            return p.failAt(d.boardLine + 1, "this stage is won on an empty board: no stone, iron, wheel or target in the top row");
        break;
    }
    // Comes after the switch, so a stage with another fault for its mode reports that one first.
    if (counts.rescues && s.mode != MODE_SAVING) return p.failAt(d.boardLine, "rescue targets (P) belong to rescue stages");
    return true;
}

}  // namespace

// Reads a value, as digits or one letter, then at most one buff letter: 12r is value 12 with buff
// 1, and P is a target without a buff. 20 and 1ri are refused. The outputs may already be written
// when it returns false, so callers must not use them then.
bool StageSource::parseCell(const std::string& token, uint32_t& value, uint32_t& buff) {
    if (token.empty()) return false;
    size_t at = 0;
    // Takes all leading digits, so 11 is one cell of value 11 and not two of colour 1.
    if (token[0] >= '0' && token[0] <= '9') {
        while (at < token.size() && token[at] >= '0' && token[at] <= '9') ++at;
        auto v = toNumber(token.substr(0, at));
        if (!v || *v > 19) return false;
        value = uint32_t(*v);
    } else {
        auto v = valueOfLetter(token[0]);
        if (!v) return false;
        value = *v;
        at = 1;
    }
    buff = 0;
    if (at < token.size()) {
        auto b = buffOfLetter(token[at]);
        if (!b || at + 1 != token.size()) return false;
        buff = *b;
    }
    // An empty cell has nothing to carry a buff, so '.r' is refused.
    return !(value == 0 && buff != 0);
}

bool StageSource::parse(const std::string& text, const std::string& name, std::string& error) {
    Parser p{name, 0, {}};
    Draft d;
    const bool read = readLines(p, text, d);
    // Lines and number are kept even when the parse fails, whereas m_proto changes only on
    // success.
    m_lines = d.lines;
    if (d.number) m_number = *d.number;
    BoardCounts counts;
    // The order matters: checkComplete makes sure that the mode and the rows exist, and buildBoard
    // fills the counts that checkGoal compares with. The first false skips the rest.
    if (!read || !checkComplete(p, d) || !buildBoard(p, d, counts) || !buildQueue(p, d) || !checkGoal(p, d, counts)) {
        error = p.error;
        return false;
    }
    m_proto = std::move(d.s);
    return true;
}
