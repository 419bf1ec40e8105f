#include "tools/stagec/StageSource.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace {

constexpr uint32_t kRescue = 7;

bool isIndestructible(uint32_t v) { return v == 7 || v == 10 || v == 11 || v == 15 || v == 16; }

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

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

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

    bool fail(const std::string& msg) {
        if (error.empty()) error = name + ":" + std::to_string(line) + ": " + msg;
        return false;
    }
    bool number(const std::vector<std::string>& w, size_t i, uint64_t max, uint64_t& out) {
        if (i >= w.size()) return fail("'" + w[0] + "' needs a number");
        auto v = toNumber(w[i]);
        if (!v || *v > max) return fail("'" + w[i] + "' is not a number from 0 to " + std::to_string(max));
        out = *v;
        return true;
    }
    bool one(const std::vector<std::string>& w) {
        return w.size() == 2 || fail("'" + w[0] + "' takes exactly one value");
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
        for (uint32_t k = 0; k < 6; ++k)
            if (key == itemNames[k]) id = k + 1;
        if (id == 0) {
            auto n = toNumber(key);
            if (!n || *n < 1 || *n > 6) return p.fail("unknown item '" + key + "'");
            id = uint32_t(*n);
        }
        auto flag = toNumber(w[i].substr(eq + 1));
        if (!flag || *flag > 255) return p.fail("an item flag is a number from 0 to 255");
        if (!flags.emplace(id, uint8_t(*flag)).second) return p.fail("item '" + key + "' is listed twice");
    }
    return true;
}

bool isLongRow(size_t row, uint32_t firstRowType) {
    return firstRowType == 0 ? row % 2 == 0 : row % 2 == 1;
}

}  // namespace

bool StageSource::parseCell(const std::string& token, uint32_t& value, uint32_t& buff) {
    if (token.empty()) return false;
    size_t at = 0;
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
    return !(value == 0 && buff != 0);
}

bool StageSource::parse(const std::string& text, const std::string& name, std::string& error) {
    Parser p{name, 0, {}};
    m_lines.clear();
    STAGE_PROTO s;
    std::set<std::string> seen;
    std::vector<std::vector<std::string>> board;  // top row first
    int boardLine = 0;
    std::vector<std::string> sendCodes;
    bool sendRandom = false, sendRepeat = false;
    bool goalGiven = false;
    int sendLine = 0;
    uint64_t n = 0;

    std::istringstream in(text);
    bool inBoard = false;
    for (std::string raw; std::getline(in, raw);) {
        ++p.line;
        auto w = words(raw.substr(0, raw.find('#')));
        if (w.empty()) continue;
        if (inBoard) {
            if (w.size() == 1 && w[0] == "end") inBoard = false;
            else board.push_back(w);
            continue;
        }
        const std::string& key = w[0];
        m_lines.emplace(key, p.line);
        bool ok = key == "send" || seen.insert(key).second || p.fail("'" + key + "' is given twice");
        if (!ok) {
        } else if (key == "stage") {
            ok = p.one(w) && p.number(w, 1, 65535, n);
            if (ok && n == 0) ok = p.fail("stage numbers start at 1");
            m_number = uint32_t(n);
        } else if (key == "mode") {
            ok = parseMode(p, w, s.mode);
        } else if (key == "top") {
            ok = p.one(w);
            if (ok && w[1] == "long") s.firstRowType = 0;
            else if (ok && w[1] == "short") s.firstRowType = 1;
            else if (ok) ok = p.fail("top is long or short (the stagger of the top row)");
        } else if (key == "goal") {
            ok = p.one(w) && p.number(w, 1, 65535, n);
            s.goal = uint16_t(n);
            goalGiven = true;
        } else if (key == "shots") {
            if (w.size() == 2 && w[1] == "unlimited") {
                s.shots = 0;
            } else {
                ok = p.one(w) && p.number(w, 1, 255, n);
                if (ok && n == 0) ok = p.fail("write 'shots unlimited' for no limit");
                s.shots = uint8_t(n);
            }
        } else if (key == "stars") {
            if (w.size() != 4) ok = p.fail("stars takes three scores");
            for (size_t i = 1; ok && i < 4; ++i) {
                ok = p.number(w, i, 0xffffffffu, n);
                if (ok && (n == 0 || (!s.starScores.empty() && n <= s.starScores.back())))
                    ok = p.fail("star scores are positive and ascending");
                s.starScores.push_back(uint32_t(n));
            }
        } else if (key == "background") {
            ok = p.one(w) && p.number(w, 1, 255, n);
            if (ok && n == 0) ok = p.fail("background themes start at 1");
            s.background = uint8_t(n);
        } else if (key == "guide") {
            ok = p.one(w) && p.number(w, 1, 255, n);
            s.guide = uint8_t(n);
        } else if (key == "shuffle") {
            ok = yesNo(p, w, s.shuffleColor);
        } else if (key == "items") {
            ok = parseItems(p, w, s.itemFlags);
        } else if (key == "send") {
            if (sendLine == 0) sendLine = p.line;
            if (w.size() == 2 && w[1] == "random") {
                sendRandom = true;
            } else {
                if (sendRepeat) ok = p.fail("'...' ends the launcher queue");
                for (size_t i = 1; ok && i < w.size(); ++i) {
                    if (w[i] == "...") sendRepeat = true;
                    else if (sendRepeat) ok = p.fail("'...' ends the launcher queue");
                    else sendCodes.push_back(w[i]);
                }
            }
        } else if (key == "board") {
            ok = w.size() == 1 || p.fail("the rows follow on the next lines, closed by 'end'");
            inBoard = true;
            boardLine = p.line;
        } else {
            ok = p.fail("unknown keyword '" + key + "'");
        }
        if (!ok) {
            error = p.error;
            return false;
        }
    }
    auto failAt = [&](int line, const std::string& msg) {
        p.line = line;
        p.fail(msg);
        error = p.error;
        return false;
    };
    if (inBoard) return failAt(p.line, "the board has no 'end'");
    for (const char* required : {"stage", "mode", "shots", "stars", "board", "background"})
        if (!seen.count(required)) return failAt(p.line, std::string("'") + required + "' is missing");
    if (board.empty()) return failAt(boardLine, "the board has no rows");
    if (board.size() > kMaxBoardRows) return failAt(boardLine, "the board has more than 255 rows");

    // Rows: the source is written top row first, as the player sees it.
    uint32_t rescues = 0, topBubbles = 0, topHard = 0;
    int topGap = -1;  // the first empty column of row 0
    for (size_t r = 0; r < board.size(); ++r) {
        const int line = boardLine + 1 + int(r);
        const size_t cells = isLongRow(r, s.firstRowType) ? 11 : 10;
        if (board[r].size() != cells)
            return failAt(line, "row " + std::to_string(r) + " is a " + (cells == 11 ? "long" : "short") +
                                    " row of " + std::to_string(cells) + " cells, not " +
                                    std::to_string(board[r].size()));
        std::vector<BLIB_PROTO> row;
        for (size_t c = 0; c < cells; ++c) {
            BLIB_PROTO b;
            b.row = uint32_t(r);
            b.col = uint32_t(c);
            if (!parseCell(board[r][c], b.value, b.buff)) return failAt(line, "unknown cell '" + board[r][c] + "'");
            if (b.value > kLastBoardValue) return failAt(line, "'" + board[r][c] + "' is a launcher bubble");
            if (b.buff > kLastBuff) return failAt(line, "unknown buff in '" + board[r][c] + "'");
            rescues += b.value == kRescue;
            if (r == 0 && b.value != 0) {
                ++topBubbles;
                topHard += isIndestructible(b.value);
            }
            if (r == 0 && b.value == 0 && topGap < 0) topGap = int(c);
            row.push_back(b);
        }
        s.rows.push_back(std::move(row));
    }
    if (topBubbles == 0) return failAt(boardLine + 1, "the top row holds no bubble");

    // Launcher queue: one definition per shot, or none for an unlimited stage (random bubbles).
    if (sendRandom && !sendCodes.empty()) return failAt(sendLine, "'send random' takes no codes");
    if (s.shots == 0 && (sendRandom || !sendCodes.empty()))
        return failAt(sendLine, "a stage with unlimited shots has no launcher queue");
    if (s.shots != 0 && !sendRandom && sendCodes.empty()) return failAt(p.line, "'send' is missing");
    if (sendRepeat && sendCodes.empty()) return failAt(sendLine, "'...' repeats nothing");
    if (!sendRandom && !sendRepeat && s.shots != 0 && sendCodes.size() != s.shots)
        return failAt(sendLine, "the launcher queue has " + std::to_string(sendCodes.size()) +
                                    " bubbles for " + std::to_string(s.shots) + " shots");
    if (sendCodes.size() > s.shots && s.shots != 0) return failAt(sendLine, "the launcher queue is longer than shots");
    s.randomSend = sendRandom;
    for (size_t i = 0; s.shots != 0 && i < s.shots; ++i) {
        BLIB_PROTO b;
        if (sendRandom) {
            b.value = kRandomColourValue;
        } else {
            const std::string& code = sendCodes[i % sendCodes.size()];
            if (!parseCell(code, b.value, b.buff) || b.buff != 0 ||
                !isLaunchableValue(b.value))
                return failAt(sendLine, "'" + code + "' cannot be launched (colours 1-5, ?, U, B or X)");
        }
        s.sendProtos.push_back(b);
    }

    // Goals: the counters of the board model must be reachable from the board as written.
    const int goalLine = m_lines.count("goal") ? m_lines["goal"] : m_lines["mode"];
    switch (s.mode) {
    case MODE_SAVING:
        if (rescues == 0) return failAt(boardLine, "a rescue stage needs rescue targets (P) on the board");
        if (!goalGiven) s.goal = uint16_t(rescues);
        if (s.goal == 0 || s.goal > rescues)
            return failAt(goalLine, "goal must be 1 to " + std::to_string(rescues) + " (the targets on the board)");
        break;
    case MODE_TOPING:
        // The level counts the top row's cells, not its bubbles: a gap would count as cleared at the start.
        if (topGap >= 0)
            return failAt(boardLine + 1, "row 0 of a top stage has an empty cell in column " + std::to_string(topGap) +
                                             "; put a bubble in every cell of the top row");
        if (!goalGiven) s.goal = uint16_t(topBubbles - topHard);
        if (s.goal == 0 || s.goal > topBubbles - topHard)
            return failAt(goalLine, "goal must be 1 to " + std::to_string(topBubbles - topHard) +
                                      " (the breakable bubbles of the top row)");
        break;
    case MODE_TIMING:
        if (!goalGiven || s.goal == 0) return failAt(goalLine, "a timed stage needs 'goal SECONDS'");
        [[fallthrough]];
    case MODE_DOWNING:
        if (s.mode == MODE_DOWNING && goalGiven) return failAt(goalLine, "a descending stage has no goal");
        if (topHard) return failAt(boardLine + 1, "this stage is won on an empty board: no stone, iron, wheel or target in the top row");
        break;
    }
    if (rescues && s.mode != MODE_SAVING) return failAt(boardLine, "rescue targets (P) belong to rescue stages");
    m_proto = std::move(s);
    return true;
}
