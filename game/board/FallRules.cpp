#include "game/board/FallRules.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Random.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"

namespace {

constexpr long kMaxFallSpeed = 500;  // exclusive

bool byId(const BLIB* a, const BLIB* b) {
    return a->id < b->id;
}

}  // namespace

namespace {

// Depth first from `from`, like a recursion but on a stack of our own so that a tall board cannot exhaust
// the call stack. Rows are kept at full width (not narrowed to 8 bits), so any board height is handled.
// `mark(b)` records a reached bubble and says whether it was new.
template <typename Mark>
void walkAttached(const Stage& stage, uint16_t firstBodyRow, const BLIB* from, Mark&& mark) {
    const auto type = static_cast<FirstRowType>(stage.proto.firstRowType);
    const auto rows = static_cast<uint32_t>(stage.grid.size());
    std::vector<const BLIB*> pending{from};
    while (!pending.empty()) {
        const BLIB* b = pending.back();
        pending.pop_back();
        const int r = b->row;
        const int c = b->col;
        const bool longRow = isLongLine(static_cast<uint32_t>(r), type);
        const int left = longRow ? c - 1 : c;  // the columns above and below, on either side
        const int right = longRow ? c : c + 1;
        const int cells[6][2] = {{r, c + 1},     {r, c - 1},    {r - 1, left},
                                 {r - 1, right}, {r + 1, left}, {r + 1, right}};
        // Pushed in reverse so that the first neighbour is expanded first.
        for (int i = 5; i >= 0; --i) {
            const int nr = cells[i][0];
            const int nc = cells[i][1];
            if (nr < 0 || nr > UINT16_MAX) continue;
            const auto row = static_cast<uint16_t>(nr);
            if (!isValidDockPos(row, static_cast<int16_t>(nc), firstBodyRow,
                                static_cast<int8_t>(getMaxCol(row, type)), rows))
                continue;
            if (static_cast<size_t>(nc) >= stage.grid[row].size()) continue;
            const BLIB* n = stage.grid[row][static_cast<size_t>(nc)];
            if (n && mark(n)) pending.push_back(n);
        }
    }
}

// One flag per grid cell: the fall search runs at every board movement, and a set of ids costs four
// times the walk itself.
class CellFlags {
public:
    explicit CellFlags(const Stage& stage) : m_grid(stage.grid) {
        m_offsets.reserve(m_grid.size() + 1);
        size_t n = 0;
        for (const auto& row : m_grid) {
            m_offsets.push_back(n);
            n += row.size();
        }
        m_flags.assign(n, 0);
    }
    // False for a bubble that is not where the grid has it, which the walk then never reaches.
    bool mark(const BLIB* b) {
        char* f = flag(b);
        if (!f || *f) return false;
        *f = 1;
        return true;
    }
    bool marked(const BLIB* b) {
        const char* f = flag(b);
        return f && *f;
    }

private:
    char* flag(const BLIB* b) {
        if (b->row >= m_grid.size() || b->col >= m_grid[b->row].size() || m_grid[b->row][b->col] != b)
            return nullptr;
        return &m_flags[m_offsets[b->row] + b->col];
    }
    const std::vector<std::vector<BLIB*>>& m_grid;
    std::vector<size_t> m_offsets;
    std::vector<char> m_flags;
};

}  // namespace

void FallRules::findAttachPoint(const Stage& stage, uint16_t firstBodyRow, const BLIB* from,
                                std::set<uint32_t>& visited) {
    walkAttached(stage, firstBodyRow, from, [&](const BLIB* b) { return visited.insert(b->id).second; });
}

std::vector<BLIB*> FallRules::findFall(const Stage& stage, uint16_t firstBodyRow) {
    std::vector<BLIB*> out;
    if (stage.grid.empty()) return out;
    CellFlags attached(stage);
    auto root = [&](const BLIB* b) {
        attached.mark(b);
        walkAttached(stage, firstBodyRow, b, [&](const BLIB* n) { return attached.mark(n); });
    };
    if (firstBodyRow < stage.grid.size())
        for (const BLIB* b : stage.grid[firstBodyRow])
            if (b) root(b);
    for (uint32_t id : stage.anchorIds)
        if (const BLIB* b = stage.getBlib(static_cast<uint16_t>(id))) root(b);

    for (const auto& [id, b] : stage.blibs)
        if (b->row >= firstBodyRow && !attached.marked(b)) out.push_back(b);
    // The id map has no order of its own; ascending ids keep the random draws of the fall repeatable.
    std::sort(out.begin(), out.end(), byId);
    return out;
}

blib::Vec2 FallRules::fallDirection(uint16_t row, uint16_t firstBodyRow, std::optional<blib::Vec2> awayFrom) {
    const float x = blib::Random::uniformMinus1To1();
    const float y = blib::Random::uniformMinus1To1();
    blib::Vec2 v = awayFrom ? *awayFrom : blib::Vec2(10 * x, 10 * y);
    v = v.normalized();
    if (row <= firstBodyRow) v.y = -std::fabs(v.y);
    return v;
}

float FallRules::fallSpeed() {
    return static_cast<float>(blib::Random::lrand() % kMaxFallSpeed);
}
