/*
 * Turns a run of bytes into a stage and the player's actions in it, and makes seeded runs of bytes
 * to decode. The decoding steps share one cursor, so the order of the reads is the format: a read
 * that is added or moved changes what the later bytes mean. The board is read first, then the
 * goal, which depends on what the board holds, then the launcher; the bytes left at the end become
 * actions. An empty run still gives a level, with one row of bubbles and no actions.
 */
#include "tools/sim/LevelPlan.h"

#include <algorithm>

namespace {

constexpr uint32_t kRescueValue = 7;
constexpr uint32_t kMaxRows = 20;   // 13 and more scroll: tall boards are a good third of the plans
constexpr uint32_t kMaxShots = 40;
constexpr uint32_t kThemes = 3;     // the b_N sheets the art has

bool breakable(uint32_t v) { return v != 7 && v != 10 && v != 11 && v != 15 && v != 16; }

// Reads the plan's bytes in order; past the end every byte is 0, so any prefix is a plan.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Takes one byte, except for n = 0, which takes none and gives 0. A byte ends at 255, so n
    // must not pass 256 if every result is to be possible.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
    // Looks at the low three bits: chance(2) holds for 0 and 1, a quarter of the bytes. Past the
    // end the byte is 0, so any inEight above 0 gives true there.
    bool chance(uint32_t inEight) { return (next() & 7u) < inEight; }
    bool done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Colours most of the time, each special kind now and then.
uint32_t boardValue(Bytes& b) {
    const uint32_t k = b.below(32);
    if (k < 20) return 1 + k % 5;
    // Draws 20 to 30 give 6 to 16; 31 would give 17, so it falls back to colour 1 + 31 % 5 = 2.
    return k - 20 + 6 <= kLastBoardValue ? k - 20 + 6 : 1 + k % 5;  // 6 to 16
}

uint32_t boardBuff(Bytes& b) { return b.chance(6) ? 0 : 1 + b.below(kLastBuff); }

uint32_t launchValue(Bytes& b) {
    const uint32_t k = b.below(20);
    if (k < 14) return 1 + k % 5;
    if (k < 16) return kRandomColourValue;
    // Four draws share three values: 16 and 19 both give 17, which is therefore twice as likely as
    // 18 or 19.
    return 17 + (k - 16) % 3;  // ultra, row bomb, fireball
}

void decodeBoard(Bytes& b, STAGE_PROTO& p) {
    const uint32_t rows = 1 + b.below(kMaxRows);
    const uint32_t density = 2 + b.below(7);  // in eight
    for (uint32_t r = 0; r < rows; ++r) {
        std::vector<BLIB_PROTO> row;
        // Now and then a row is defined shorter than the grid's; the model pads it with empty cells.
        const uint32_t cells = rowCells(r, p.firstRowType) - (b.chance(1) ? b.below(4) : 0);
        for (uint32_t c = 0; c < cells; ++c) {
            BLIB_PROTO cell{0, 0, r, c, 0};
            if (b.chance(density)) {
                cell.value = boardValue(b);
                cell.buff = boardBuff(b);
            }
            // Empty cells are stored too, with value 0, so that a cell's index in its row stays
            // its column.
            row.push_back(cell);
        }
        p.rows.push_back(std::move(row));
    }
}

// Makes the mode's goal one the board can reach, as the level compiler would insist on.
void decodeGoal(Bytes& b, STAGE_PROTO& p) {
    uint32_t rescues = 0;
    for (auto& row : p.rows)
        for (auto& cell : row) rescues += cell.value == kRescueValue;
    if (p.mode == MODE_SAVING && rescues == 0) {
        // The rescue bubble replaces whatever the drawn cell held, an empty one included, but
        // leaves its buff as it was.
        auto& row = p.rows[b.below(uint32_t(p.rows.size()))];
        row[b.below(uint32_t(row.size()))].value = kRescueValue;
        rescues = 1;
    }
    uint32_t topBreakable = 0;
    for (auto& cell : p.rows[0]) topBreakable += cell.value != 0 && breakable(cell.value);
    switch (p.mode) {
    case MODE_SAVING: p.goal = uint16_t(1 + b.below(rescues)); break;
    case MODE_TOPING: p.goal = uint16_t(1 + b.below(std::max(1u, topBreakable))); break;
    case MODE_TIMING: p.goal = uint16_t(10 + b.below(80)); break;
    case MODE_DOWNING: p.goal = 0; break;
    }
}

void decodeLauncher(Bytes& b, STAGE_PROTO& p) {
    // Unlimited shots only where the clock or the descent still ends the level.
    const bool endsAnyway = p.mode == MODE_TIMING || p.mode == MODE_DOWNING;
    p.shots = uint8_t(endsAnyway && b.chance(2) ? 0 : 1 + b.below(kMaxShots));
    p.randomSend = b.chance(1) ? 1 : 0;
    p.shuffleColor = b.chance(4) ? 1 : 0;
    // Unlimited shots mostly get an empty queue, at times up to 3 bubbles. With a budget the queue
    // holds one bubble per shot, or in a quarter of the plans a drawn length from 1 to that
    // budget.
    const uint32_t sends = p.shots == 0 ? (b.chance(1) ? b.below(4) : 0)
                                        : (b.chance(2) ? 1 + b.below(p.shots) : p.shots);
    for (uint32_t i = 0; i < sends; ++i) p.sendProtos.push_back({0, launchValue(b), 0, 0, 0});
}

// Has to run before decodeGoal, so that the bubble it may add is counted in the top row.
void ensureABubble(STAGE_PROTO& p) {
    for (auto& row : p.rows)
        for (auto& cell : row)
            if (cell.value != 0) return;
    p.rows[0][0].value = 1;
}

}  // namespace

LevelPlan LevelPlan::decode(const uint8_t* data, size_t size) {
    LevelPlan plan;
    Bytes b(data, size);
    STAGE_PROTO& p = plan.proto;
    p.id = 7;  // past the first stages' finger hints
    p.mode = static_cast<StageMode>(b.below(kLastMode + 1));
    p.firstRowType = b.below(2);
    p.background = uint8_t(1 + b.below(kThemes));
    decodeBoard(b, p);
    ensureABubble(p);
    decodeGoal(b, p);
    decodeLauncher(b, p);
    // Gives 50 to 1040 in steps of 10; the doubled and tripled thresholds then always rise.
    const uint32_t star = 50 + 10 * b.below(100);
    p.starScores = {star, star * 2, star * 3};
    for (uint32_t id = 1; id <= 6; ++id)
        if (b.chance(2)) p.itemFlags.emplace(id, uint8_t(b.below(2)));
    for (bool& chosen : plan.preItems) chosen = b.chance(1);
    plan.seed = uint32_t(b.next()) | uint32_t(b.next()) << 8 | uint32_t(b.next()) << 16;
    // Each pass takes at least one byte, so the loop ends. When the last byte starts an aim or an
    // item, its argument reads as 0: 8 degrees, or item 0.
    while (!b.done()) {
        const uint8_t kind = b.next();
        Action a;
        if (kind % 16 == 0) {
            a.act = Act::Swap;
        } else if (kind % 16 == 1) {
            a.act = Act::Item;
            a.item = int(b.below(6));
        } else {
            a.degrees = 8 + 164.0f * float(b.next()) / 255.0f;
        }
        plan.actions.push_back(a);
    }
    return plan;
}

std::vector<uint8_t> LevelPlan::randomBytes(uint64_t seed, size_t size) {
    std::vector<uint8_t> out(size);
    uint64_t x = seed;
    for (size_t i = 0; i < size; i += 8) {
        x += 0x9e3779b97f4a7c15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // Shifts take the low byte first, whatever the machine's byte order. For size 10 the
        // second word gives only its first 2 bytes.
        for (size_t k = 0; k < 8 && i + k < size; ++k) out[i + k] = uint8_t(z >> (8 * k));
    }
    return out;
}

std::string LevelPlan::describe() const {
    static const char* const modes[] = {"rescue", "top", "timed", "down"};
    size_t bubbles = 0;
    for (auto& row : proto.rows)
        for (auto& cell : row) bubbles += cell.value != 0;
    std::string s = std::string("mode ") + modes[proto.mode % 4] + ", " + (proto.firstRowType ? "short" : "long") +
                    " top, " + std::to_string(proto.rows.size()) + " rows, " + std::to_string(bubbles) +
                    " bubbles, goal " + std::to_string(proto.goal) + ", " +
                    (proto.shots ? std::to_string(proto.shots) + " shots" : std::string("unlimited shots")) + ", " +
                    std::to_string(proto.sendProtos.size()) + " launcher bubbles" +
                    (proto.randomSend ? " (random)" : "") + ", " + std::to_string(actions.size()) + " actions";
    return s;
}
