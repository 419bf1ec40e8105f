#include "game/board/ClearRules.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"

namespace {

constexpr size_t kValues = VALUE_FIREBALL + 1;

bool isColour(uint8_t v) { return isColourValue(v); }

// Membership marks for the search's sets, one byte per bubble id (ids are 16 bits) and one bit per set.
// Kept per thread and handed back clean, so that a search allocates nothing of its own.
class Marks {
public:
    static constexpr size_t kIds = size_t{1} << 16;
    uint8_t& at(uint16_t id) { return m_bits[id]; }

private:
    std::vector<uint8_t> m_bits = std::vector<uint8_t>(kIds, 0);
};

// A set of bubbles walked in ascending id order, as every walk of the rules runs. Membership is one bit in
// the shared marks; the members are a list sorted when a walk starts after changes. Clearing it (or
// destroying it) takes its bits out of the marks again.
class IdSet {
public:
    IdSet(Marks& marks, uint8_t bit) : m_marks(&marks), m_bit(bit) {}
    IdSet(const IdSet&) = delete;
    IdSet& operator=(const IdSet&) = delete;
    ~IdSet() { clear(); }

    bool contains(const BLIB* b) const { return (m_marks->at(b->id) & m_bit) != 0; }
    void insert(BLIB* b) {
        uint8_t& m = m_marks->at(b->id);
        if (m & m_bit) return;
        m |= m_bit;
        ++m_size;
        if (!m_items.empty() && m_items.back()->id >= b->id) m_sorted = false;
        m_items.push_back(b);
    }
    // The member stays in the list until the next walk drops it (it may also come back before).
    void erase(const BLIB* b) {
        uint8_t& m = m_marks->at(b->id);
        if (!(m & m_bit)) return;
        m &= static_cast<uint8_t>(~m_bit);
        --m_size;
        m_sorted = false;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        for (BLIB* b : m_items) m_marks->at(b->id) &= static_cast<uint8_t>(~m_bit);
        m_items.clear();
        m_size = 0;
        m_sorted = true;
    }
    // Ascending id. Nothing may be added to this set during the walk.
    const std::vector<BLIB*>& sorted() {
        if (!m_sorted) {
            std::sort(m_items.begin(), m_items.end(), [](const BLIB* a, const BLIB* b) { return a->id < b->id; });
            m_items.erase(std::unique(m_items.begin(), m_items.end()), m_items.end());
            m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [this](const BLIB* b) { return !contains(b); }),
                          m_items.end());
            m_sorted = true;
        }
        return m_items;
    }

private:
    Marks* m_marks;
    uint8_t m_bit;
    std::vector<BLIB*> m_items;  // may hold erased members (and, after an erase, repeats) until sorted
    size_t m_size = 0;
    bool m_sorted = true;
};

// A colour group: every member joins once (the flood fill's visited flags see to that, and the shot is
// added before anything else), so a plain list does.
class Group {
public:
    void add(BLIB* b) {
        if (!m_items.empty() && m_items.front() == b) return;  // an ultra joins each group once
        m_items.push_back(b);
    }
    size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }
    const std::vector<BLIB*>& sorted() {
        std::sort(m_items.begin(), m_items.end(), [](const BLIB* a, const BLIB* b) { return a->id < b->id; });
        return m_items;
    }

private:
    std::vector<BLIB*> m_items;
};

// The ring-1 cells of every cell of the playing rows, as the grid module gives them, kept while the
// playing rows and the stage's row type stay the same: the flood fill asks for them at every step.
class RingOne {
public:
    static constexpr uint32_t kCols = 11;  // a long row
    // The cells around (row, col), or null when the cell is outside the table.
    const RC* find(uint32_t row, uint32_t col, uint8_t& count) const {
        if (row < m_first || row > m_last || col >= kCols) return nullptr;
        const size_t cell = static_cast<size_t>(row - m_first) * kCols + col;
        count = m_count[cell];
        return &m_cells[cell * 6];
    }
    void prepare(uint32_t first, uint32_t last, FirstRowType type) {
        if (m_ready && first == m_first && last == m_last && type == m_type) return;
        m_first = first;
        m_last = last;
        m_type = type;
        m_ready = true;
        const size_t cells = first > last ? 0 : static_cast<size_t>(last - first + 1) * kCols;
        m_cells.assign(cells * 6, RC{});
        m_count.assign(cells, 0);
        std::vector<RC> ring;
        for (size_t cell = 0; cell < cells; ++cell) {
            ring.clear();
            const RC centre{static_cast<uint16_t>(first + cell / kCols), static_cast<uint16_t>(cell % kCols)};
            findCircleRc(centre, first, last, type, 1, ring);
            m_count[cell] = static_cast<uint8_t>(std::min<size_t>(ring.size(), 6));
            std::copy_n(ring.begin(), m_count[cell], m_cells.begin() + static_cast<std::ptrdiff_t>(cell * 6));
        }
    }

private:
    bool m_ready = false;
    uint32_t m_first = 0, m_last = 0;
    FirstRowType m_type = LONG_FIRST;
    std::vector<RC> m_cells;  // 6 per cell
    std::vector<uint8_t> m_count;
};

// Everything a search works in, kept per thread between searches so that the lists keep their room.
struct Workspace {
    enum Bit : uint8_t { CLEARED = 1, BUFF = 2, DYE_SET = 4, HIT = 8, NEXT_DYES = 16 };
    Marks marks;
    IdSet cleared{marks, CLEARED}, buffSet{marks, BUFF}, dyeSet{marks, DYE_SET}, hitSet{marks, HIT},
        nextDyes{marks, NEXT_DYES};
    std::array<Group, kValues> colorGroups;
    std::vector<size_t> rowStart;
    std::vector<char> visited;
    std::vector<uint16_t> flashRows;
    std::vector<BLIB*> queue;
    std::vector<RC> cells;
    RingOne ringOne;
    bool busy = false;

    void reset() {
        for (IdSet* set : {&cleared, &buffSet, &dyeSet, &hitSet, &nextDyes}) set->clear();
        for (Group& g : colorGroups) g.clear();
        rowStart.clear();
        visited.clear();
        flashRows.clear();
        queue.clear();
        cells.clear();
    }
};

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
    ClearSearch(Workspace& ws, Stage& stage, const ClearLevel& level, BLIB* shot, BLIB* hit)
        : m_ws(ws),
          m_stage(stage),
          m_level(level),
          m_shot(shot),
          m_hit(hit),
          m_type(static_cast<FirstRowType>(stage.proto.firstRowType)) {
        m_ws.reset();
    }
    ~ClearSearch() { m_ws.reset(); }
    ClearSearch(const ClearSearch&) = delete;
    ClearSearch& operator=(const ClearSearch&) = delete;

    ClearResult run();

private:
    // Cells of the rings 1 to `count` around b that lie in the playing rows, with their bubbles.
    Around around(const BLIB* b, uint8_t count) const;
    BLIB* at(uint32_t row, uint32_t col) const;
    uint32_t maxCol(uint32_t row) const { return getMaxCol(row, m_type); }

    // Marks a bubble reached; false when it was reached before or is not where the grid has it.
    bool visit(const BLIB* b);
    bool isCleared(const BLIB* b) const { return m_cleared.contains(b); }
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

    Workspace& m_ws;
    Stage& m_stage;
    const ClearLevel& m_level;
    BLIB* m_shot;
    BLIB* m_hit;
    FirstRowType m_type;

    std::array<bool, kValues> m_hitColors{};  // the values the flood fill accepts
    std::array<Group, kValues>& m_colorGroups = m_ws.colorGroups;
    IdSet &m_cleared = m_ws.cleared, &m_buffSet = m_ws.buffSet, &m_dyeSet = m_ws.dyeSet, &m_hitSet = m_ws.hitSet;
    // Reached by the flood fill, one flag per grid cell (row r starts at m_rowStart[r]).
    std::vector<size_t>& m_rowStart = m_ws.rowStart;
    std::vector<char>& m_visited = m_ws.visited;
    std::vector<uint16_t>& m_flashRows = m_ws.flashRows;  // in the order flashed, repeats included
    std::vector<BLIB*>& m_queue = m_ws.queue;
    std::vector<RC>& m_cells = m_ws.cells;  // scratch for around(); its result is copied out before any reuse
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
    const auto last = static_cast<uint32_t>(m_stage.grid.size() - 1);
    if (count == 1) {
        m_ws.ringOne.prepare(m_level.firstBodyRow, last, m_type);
        uint8_t n = 0;
        if (const RC* cells = m_ws.ringOne.find(b->row, b->col, n)) {
            for (uint8_t i = 0; i < n; ++i)
                if (BLIB* nb = at(cells[i].row, cells[i].col)) out.push(nb);
            return out;
        }
    }
    m_cells.clear();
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
    m_flashRows.push_back(static_cast<uint16_t>(row));
    // Indestructible bubbles go too: a flash is the one thing that clears stone and iron.
    for (uint32_t c = 0; c <= maxCol(row); ++c) {
        BLIB* b = at(row, c);
        if (!b) continue;
        if (b->value == VALUE_LEAD && !isCleared(b)) {
            m_cleared.insert(b);
            explode(b);
        }
        if (b->value == VALUE_DYE) m_dyeSet.insert(b);
        clear(b);
    }
}

void ClearSearch::explode(BLIB* centre) {
    play("s_bomb.mp3");
    for (BLIB* b : around(centre, 2)) {
        if (isIndestructible(b->value)) continue;
        const bool fresh = !isCleared(b);
        if (b->value == VALUE_LEAD && fresh) {
            // Leads go off at once, before this ring walk goes on.
            m_cleared.insert(b);
            explode(b);
        } else if (b->value == VALUE_FLASH) {
            if (!fresh) {
                clear(b);
                continue;
            }
            m_cleared.insert(b);
            flashRow(b->row);
        } else if (b->value == VALUE_DYE) {
            m_dyeSet.insert(b);
        }
        if (b->buff == BUFF_CHAIN && fresh) chainRow(b->row);
        clear(b);
    }
}

void ClearSearch::startFromShot() {
    switch (m_shot->value) {
        case VALUE_ROW_BOMB:
            m_cleared.insert(m_shot);
            flashRow(m_shot->row);
            break;
        case VALUE_ULTRA:
            m_cleared.insert(m_shot);
            // The ultra joins every colour group that touches it.
            for (BLIB* n : around(m_shot, 1)) {
                if (n->value > VALUE_COLOUR_LAST) continue;
                m_hitColors[n->value] = true;
                m_colorGroups[n->value].add(m_shot);
            }
            break;
        default:
            break;
    }
}

void ClearSearch::burnInto(BLIB* hit) {
    if (hit->value == VALUE_LEAD && !isCleared(hit)) {
        m_cleared.insert(hit);
        explode(hit);
    } else if (hit->value == VALUE_FLASH && !isCleared(hit)) {
        m_cleared.insert(hit);
        flashRow(hit->row);
    } else if (hit->value == VALUE_DYE) {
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
    if (sv < kValues) m_colorGroups[sv].add(m_shot);
    m_queue.push_back(m_shot);
    for (size_t i = 0; i < m_queue.size(); ++i) {
        BLIB* u = m_queue[i];
        for (BLIB* n : around(u, 1)) {
            const uint8_t nv = n->value;
            // From an ultra every touching colour matches; past it only the colour being expanded.
            const bool matches =
                nv <= VALUE_COLOUR_LAST && m_hitColors[nv] && (sv != VALUE_ULTRA || u->value == VALUE_ULTRA || nv == u->value);
            if (matches) {
                if (n->buff == BUFF_HIDE || n->buff == BUFF_FROZEN) continue;  // walls the group off
                if (n->buff == BUFF_INVISIBLE && u == m_shot && !isCleared(n)) m_buffSet.insert(n);
                // A bubble joins the group of its own colour when first reached, so only new ones add.
                if (visit(n)) {
                    m_colorGroups[nv].add(n);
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
        case VALUE_LEAD:
            if (!isCleared(n)) {
                m_cleared.insert(n);
                explode(n);
            }
            break;
        case VALUE_GLASS:
            m_hitSet.insert(n);
            m_cleared.insert(n);
            m_cleared.insert(m_shot);
            m_glass = true;
            break;
        case VALUE_IRON:
            m_hitSet.insert(n);
            m_cleared.insert(m_shot);
            m_iron = true;
            break;
        case VALUE_DYE:
            m_dyeSet.insert(n);
            break;
        case VALUE_FLASH:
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
    for (Group& group : m_colorGroups) {
        if (group.size() < 3) continue;
        for (BLIB* b : group.sorted()) {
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
    IdSet& nextDyes = m_ws.nextDyes;
    while (!m_dyeSet.empty()) {
        for (BLIB* d : m_dyeSet.sorted()) {
            m_cleared.insert(d);
            for (BLIB* b : around(d, 2)) {
                if (isCleared(b) || b->buff == BUFF_HIDE) continue;
                if (b->value == VALUE_DYE) {
                    m_result.dyeGlows.push_back(b);
                    nextDyes.insert(b);
                } else if (b->value <= VALUE_COLOUR_LAST) {
                    recolour(b);
                    m_buffSet.insert(d);
                }
            }
        }
        m_dyeSet.clear();
        for (BLIB* d : nextDyes.sorted()) m_dyeSet.insert(d);
        nextDyes.clear();
    }
}

void ClearSearch::collect() {
    // Frozen neighbours of a clear thaw, unless they are bursting or falling already (those cleared
    // before them in this walk included: the walk is in ascending id).
    const std::set<int32_t>* falling = m_level.fallingIds;
    const std::vector<BLIB*>& cleared = m_cleared.sorted();
    m_result.cleared.reserve(cleared.size());
    for (BLIB* b : cleared) {
        m_result.cleared.push_back(b);
        if (b->buff == BUFF_HIDE) continue;
        for (BLIB* n : around(b, 1)) {
            if (n->buff != BUFF_FROZEN) continue;
            if ((isCleared(n) && n->id <= b->id) || (falling && falling->count(n->id))) continue;
            m_buffSet.insert(n);
            m_buffClear = true;
        }
    }
}

ClearResult ClearSearch::run() {
    m_result.searched = true;
    if (m_shot->value < kValues) m_hitColors[m_shot->value] = true;
    const bool fireball = m_shot->value == VALUE_FIREBALL;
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
                                    [](const Group& g) { return g.size() >= 3; });
    std::sort(m_flashRows.begin(), m_flashRows.end());
    m_flashRows.erase(std::unique(m_flashRows.begin(), m_flashRows.end()), m_flashRows.end());
    m_result.flashRows = m_flashRows;

    if (m_result.bigGroup) {
        settleGroups();
    } else if (m_cleared.empty() && m_dyeSet.empty()) {
        m_result.combo = 0;
        m_result.buffBlibs = m_buffSet.sorted();
        play("s_hit_0.mp3");
        return std::move(m_result);
    }

    dye();
    collect();
    m_result.buffBlibs = m_buffSet.sorted();
    m_result.combo = ClearRules::nextCombo(m_level.combo, fireball, m_level.penetrations, m_cleared.size(),
                                           m_hitSet.size());

    const size_t n = m_cleared.size();
    if (m_result.bigGroup) {
        if (!fireball && (m_shot->value <= VALUE_COLOUR_LAST || m_shot->value == VALUE_ULTRA)) {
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
    // A search never starts another, but the rules must stay right if one ever did.
    thread_local Workspace shared;
    std::unique_ptr<Workspace> own;
    Workspace* ws = &shared;
    if (shared.busy) {
        own = std::make_unique<Workspace>();
        ws = own.get();
    }
    ws->busy = true;
    ClearResult result = ClearSearch(*ws, stage, level, shot, hit).run();
    ws->busy = false;
    return result;
}
