#include "game/board/ClearRules.h"

#include <algorithm>
#include <array>

#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"

namespace {

enum Value : uint8_t {
    LEAD = 8,
    GLASS = 9,
    IRON = 11,
    DYE = 12,
    FLASH = 14,
    ULTRA = 17,
    ROW_BOMB = 18,
    FIREBALL = 19,
};
constexpr size_t kValues = 20;

bool isColour(uint8_t v) {
    return v >= 1 && v <= 5;
}

// Every walk of the rules runs in ascending id order, so the working sets are ordered by id.
struct ById {
    bool operator()(const BLIB* a, const BLIB* b) const { return a->id < b->id; }
};
using BlibSet = std::set<BLIB*, ById>;

std::vector<BLIB*> toList(const BlibSet& s) {
    return {s.begin(), s.end()};
}

// The bubbles of rings 1 to 2 around a cell: at most 6 + 12, kept off the heap because the searches
// ask for them at every step.
class Around {
public:
    void push(BLIB* b) { m_items[m_size++] = b; }
    BLIB* const* begin() const { return m_items.data(); }
    BLIB* const* end() const { return m_items.data() + m_size; }

private:
    std::array<BLIB*, 18> m_items{};
    size_t m_size = 0;
};

// The working state of one search; it lives for one call of ClearRules::findClear.
class ClearSearch {
public:
    ClearSearch(Stage& stage, const ClearLevel& level, BLIB* shot, BLIB* hit)
        : m_stage(stage),
          m_level(level),
          m_shot(shot),
          m_hit(hit),
          m_type(static_cast<FirstRowType>(stage.proto.firstRowType)) {}

    ClearResult run();

private:
    // Cells of the rings 1 to `count` around b that lie in the playing rows, with their bubbles.
    Around around(const BLIB* b, uint8_t count) const;
    BLIB* at(uint32_t row, uint32_t col) const;
    uint32_t maxCol(uint32_t row) const { return getMaxCol(row, m_type); }

    // Marks a bubble reached; false when it was reached before or is not where the grid has it.
    bool visit(const BLIB* b);
    bool isCleared(BLIB* b) const { return m_cleared.count(b) != 0; }
    void clear(BLIB* b) {
        m_cleared.insert(b);
        m_buffSet.erase(b);
    }
    void chainRow(uint32_t row);
    void flashRow(uint32_t row);
    void explode(BLIB* centre);

    void startFromShot();
    void burnInto(BLIB* hit);
    void floodFill();
    void touchedByShot(BLIB* n);
    void settleGroups();
    void dye();
    void recolour(BLIB* b);
    void collect();
    void play(const char* sound) { m_result.sounds.push_back(sound); }

    Stage& m_stage;
    const ClearLevel& m_level;
    BLIB* m_shot;
    BLIB* m_hit;
    FirstRowType m_type;

    std::array<bool, kValues> m_hitColors{};  // the values the flood fill accepts
    std::array<BlibSet, kValues> m_colorGroups;
    BlibSet m_cleared, m_buffSet, m_dyeSet, m_hitSet;
    // Reached by the flood fill, one flag per grid cell (row r starts at m_rowStart[r]).
    std::vector<size_t> m_rowStart;
    std::vector<char> m_visited;
    std::set<uint16_t> m_flashRows;
    std::vector<BLIB*> m_queue;
    mutable std::vector<RC> m_cells;  // scratch for around(); its result is copied out before any reuse
    bool m_glass = false, m_iron = false, m_buffClear = false;
    ClearResult m_result;
};

BLIB* ClearSearch::at(uint32_t row, uint32_t col) const {
    const auto& grid = m_stage.grid;
    if (row >= grid.size() || col >= grid[row].size()) return nullptr;
    return grid[row][col];
}

Around ClearSearch::around(const BLIB* b, uint8_t count) const {
    Around out;
    if (m_stage.grid.empty()) return out;
    m_cells.clear();
    const auto last = static_cast<uint32_t>(m_stage.grid.size() - 1);
    findAroundCircleRc({b->row, b->col}, m_level.firstBodyRow, last, m_type, std::min<uint8_t>(count, 2),
                       m_cells);
    for (const RC& rc : m_cells)
        if (BLIB* n = at(rc.row, rc.col)) out.push(n);
    return out;
}

bool ClearSearch::visit(const BLIB* b) {
    if (m_rowStart.empty()) {
        size_t n = 0;
        for (const auto& row : m_stage.grid) {
            m_rowStart.push_back(n);
            n += row.size();
        }
        m_visited.assign(n, 0);
    }
    if (at(b->row, b->col) != b) return false;
    char& seen = m_visited[m_rowStart[b->row] + b->col];
    if (seen) return false;
    seen = 1;
    return true;
}

void ClearSearch::chainRow(uint32_t row) {
    // A chain takes its row with it as it is: special bubbles there do not act.
    for (uint32_t c = 0; c <= maxCol(row); ++c)
        if (BLIB* b = at(row, c)) clear(b);
}

void ClearSearch::flashRow(uint32_t row) {
    play("s_flash.mp3");
    m_flashRows.insert(static_cast<uint16_t>(row));
    // Indestructible bubbles go too: a flash is the one thing that clears stone and iron.
    for (uint32_t c = 0; c <= maxCol(row); ++c) {
        BLIB* b = at(row, c);
        if (!b) continue;
        if (b->value == LEAD && !isCleared(b)) {
            m_cleared.insert(b);
            explode(b);
        }
        if (b->value == DYE) m_dyeSet.insert(b);
        clear(b);
    }
}

void ClearSearch::explode(BLIB* centre) {
    play("s_bomb.mp3");
    for (BLIB* b : around(centre, 2)) {
        if (isIndestructible(b->value)) continue;
        const bool fresh = !isCleared(b);
        if (b->value == LEAD && fresh) {
            // Leads go off at once, before this ring walk goes on.
            m_cleared.insert(b);
            explode(b);
        } else if (b->value == FLASH) {
            if (!fresh) {
                clear(b);
                continue;
            }
            m_cleared.insert(b);
            flashRow(b->row);
        } else if (b->value == DYE) {
            m_dyeSet.insert(b);
        }
        if (b->buff == BUFF_CHAIN && fresh) chainRow(b->row);
        clear(b);
    }
}

void ClearSearch::startFromShot() {
    switch (m_shot->value) {
        case ROW_BOMB:
            m_cleared.insert(m_shot);
            flashRow(m_shot->row);
            break;
        case ULTRA:
            m_cleared.insert(m_shot);
            // The ultra joins every colour group that touches it.
            for (BLIB* n : around(m_shot, 1)) {
                if (n->value > 5) continue;
                m_hitColors[n->value] = true;
                m_colorGroups[n->value].insert(m_shot);
            }
            break;
        default:
            break;
    }
}

void ClearSearch::burnInto(BLIB* hit) {
    if (hit->value == LEAD && !isCleared(hit)) {
        m_cleared.insert(hit);
        explode(hit);
    } else if (hit->value == FLASH && !isCleared(hit)) {
        m_cleared.insert(hit);
        flashRow(hit->row);
    } else if (hit->value == DYE) {
        m_dyeSet.insert(hit);
    }
    if (hit->buff == BUFF_CHAIN && !isCleared(hit)) {
        m_cleared.insert(hit);
        chainRow(hit->row);
    }
    // The fireball burns what it touches, indestructible or not.
    m_cleared.insert(hit);
}

void ClearSearch::floodFill() {
    const uint8_t sv = m_shot->value;
    visit(m_shot);
    if (sv < kValues) m_colorGroups[sv].insert(m_shot);
    m_queue.push_back(m_shot);
    for (size_t i = 0; i < m_queue.size(); ++i) {
        BLIB* u = m_queue[i];
        for (BLIB* n : around(u, 1)) {
            const uint8_t nv = n->value;
            // From an ultra every touching colour matches; past it only the colour being expanded.
            const bool matches =
                nv <= 5 && m_hitColors[nv] && (sv != ULTRA || u->value == ULTRA || nv == u->value);
            if (matches) {
                if (n->buff == BUFF_HIDE || n->buff == BUFF_FROZEN) continue;  // walls the group off
                if (n->buff == BUFF_INVISIBLE && u == m_shot && !isCleared(n)) m_buffSet.insert(n);
                // A bubble joins the group of its own colour when first reached, so only new ones add.
                if (visit(n)) {
                    m_colorGroups[nv].insert(n);
                    m_queue.push_back(n);
                }
            } else if (u == m_shot) {
                touchedByShot(n);
            }
        }
    }
}

void ClearSearch::touchedByShot(BLIB* n) {
    switch (n->value) {
        case LEAD:
            if (!isCleared(n)) {
                m_cleared.insert(n);
                explode(n);
            }
            break;
        case GLASS:
            m_hitSet.insert(n);
            m_cleared.insert(n);
            m_cleared.insert(m_shot);
            m_glass = true;
            break;
        case IRON:
            m_hitSet.insert(n);
            m_cleared.insert(m_shot);
            m_iron = true;
            break;
        case DYE:
            m_dyeSet.insert(n);
            break;
        case FLASH:
            if (!isCleared(n)) {
                m_cleared.insert(n);
                flashRow(n->row);
            }
            break;
        default:
            break;
    }
    if (n->buff == BUFF_INVISIBLE && !isCleared(n)) m_buffSet.insert(n);
}

void ClearSearch::settleGroups() {
    for (const BlibSet& group : m_colorGroups) {
        if (group.size() < 3) continue;
        for (BLIB* b : group) {
            switch (b->buff) {
                case BUFF_NONE:
                case BUFF_INVISIBLE:
                case BUFF_ANCHOR:
                    m_cleared.insert(b);
                    break;
                case BUFF_REFLECT:
                    // It counted towards the three, but it only loses its buff.
                    if (!isCleared(b)) {
                        m_buffSet.insert(b);
                        m_buffClear = true;
                    }
                    break;
                case BUFF_CHAIN:
                    m_cleared.insert(b);
                    chainRow(b->row);
                    break;
                case BUFF_HIDE:
                    if (!isCleared(b)) {
                        m_cleared.insert(b);
                        chainRow(b->row);
                    }
                    break;
                default:  // frozen, and buff numbers the game does not know
                    break;
            }
        }
    }
}

void ClearSearch::recolour(BLIB* b) {
    // The colour the player fires next, so that the dyed patch can be hit at once.
    uint8_t w = m_stage.randomValue(0);
    if (m_level.next && isColour(m_level.next->value)) w = m_level.next->value;
    if (b->buff != BUFF_CHAIN && b->buff != BUFF_ANCHOR) b->clearBuff({});
    const uint8_t old = b->value;
    if (w == old) return;
    ++m_stage.colorRefs[w];
    b->setValue(w);
    m_stage.releaseColorRef(old);
    m_result.recolours.push_back({b, old, w});
}

void ClearSearch::dye() {
    if (m_dyeSet.empty()) return;
    play("s_dyeing.mp3");
    // A dye that another dye reaches before its own turn acts again in the next round.
    while (!m_dyeSet.empty()) {
        BlibSet nextDyes;
        for (BLIB* d : m_dyeSet) {
            m_cleared.insert(d);
            for (BLIB* b : around(d, 2)) {
                if (isCleared(b) || b->buff == BUFF_HIDE) continue;
                if (b->value == DYE) {
                    m_result.dyeGlows.push_back(b);
                    nextDyes.insert(b);
                } else if (b->value <= 5) {
                    recolour(b);
                    m_buffSet.insert(d);
                }
            }
        }
        m_dyeSet = std::move(nextDyes);
    }
}

void ClearSearch::collect() {
    // Frozen neighbours of a clear thaw, unless they are bursting or falling already (those cleared
    // before them in this walk included).
    std::set<int32_t> falling;
    if (m_level.fallingIds) falling = *m_level.fallingIds;
    for (BLIB* b : m_cleared) {
        falling.insert(b->id);
        m_result.cleared.push_back(b);
        if (b->buff == BUFF_HIDE) continue;
        for (BLIB* n : around(b, 1)) {
            if (n->buff != BUFF_FROZEN || falling.count(n->id)) continue;
            m_buffSet.insert(n);
            m_buffClear = true;
        }
    }
}

ClearResult ClearSearch::run() {
    m_result.searched = true;
    if (m_shot->value < kValues) m_hitColors[m_shot->value] = true;
    const bool fireball = m_shot->value == FIREBALL;
    if (fireball) {
        if (m_hit)
            burnInto(m_hit);
        else
            m_cleared.insert(m_shot);  // it has docked and goes out itself
    } else {
        startFromShot();
        floodFill();
    }

    m_result.bigGroup = std::any_of(m_colorGroups.begin(), m_colorGroups.end(),
                                    [](const BlibSet& g) { return g.size() >= 3; });
    m_result.flashRows.assign(m_flashRows.begin(), m_flashRows.end());

    if (m_result.bigGroup) {
        settleGroups();
    } else if (m_cleared.empty() && m_dyeSet.empty()) {
        m_result.combo = 0;
        m_result.buffBlibs = toList(m_buffSet);
        play("s_hit_0.mp3");
        return std::move(m_result);
    }

    dye();
    collect();
    m_result.buffBlibs = toList(m_buffSet);
    m_result.combo = ClearRules::nextCombo(m_level.combo, fireball, m_level.penetrations, m_cleared.size(),
                                           m_hitSet.size());

    const size_t n = m_cleared.size();
    if (m_result.bigGroup) {
        if (!fireball && (m_shot->value <= 5 || m_shot->value == ULTRA)) {
            if (n > 5)
                play("s_blow_n.mp3");
            else if (n > 2)
                play("s_blow_3.mp3");
        }
    } else {
        if (m_glass) play("s_glass.mp3");
        if (m_iron) play("s_iron.mp3");
    }
    if (m_buffClear) play("s_buf_clear.mp3");
    return std::move(m_result);
}

}  // namespace

uint8_t ClearRules::nextCombo(uint8_t combo, bool fireball, uint16_t penetrations, size_t cleared,
                              size_t hits) {
    const auto raised = static_cast<uint8_t>(std::min<int>(combo + 1, kMaxCombo));
    if (fireball) {
        if (penetrations == 1) return raised;
        if (penetrations == 0) return 0;
        return combo;
    }
    return cleared > hits + 1 ? raised : 0;
}

ClearResult ClearRules::findClear(Stage& stage, const ClearLevel& level, BLIB* shot, BLIB* hit) {
    if (!shot) {
        ClearResult none;
        none.combo = level.combo;
        return none;
    }
    return ClearSearch(stage, level, shot, hit).run();
}
