#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/RefPtr.h"
#include "game/board/StageProto.h"

namespace blib {
class Node;
}
class BLIB;

// The board model of the level being played: the grid, every board bubble by id, the launcher queue,
// per-value counters of the board's bubbles, the stage's colour permutation and the goal counters. It
// draws nothing; the level scene and the board rules read and change it. It also holds the launch-time
// loaders of the map and stage tables.
//
// Ownership: every bubble the stage creates is retained once at creation. The level takes over that
// reference for board bubbles; launcher bubbles keep it until they are fired or handed out. The
// containers hold plain pointers; destroying a Stage releases only the launcher bubbles the level never put
// on screen.
class Stage final {
public:
    // Reads "waypoints.cfg" into s_pointProtos (emptied first). Must run before loadAllStageProto.
    static void loadAllStagePoints();
    // Reads "%u.stage" for every stage point of s_pointProtos, in map order, into s_stageProtos.
    static void loadAllStageProto();

    // Whether entry `index` of s_stageProtos has a board: the entry of a stage whose file was missing or
    // refused keeps only its id, and must not open as an empty board that one shot wins.
    static bool isPlayable(uint16_t index);
    // A new model of entry `index` of s_stageProtos (none when that entry is not playable). The board
    // is built row by row over the next frames on the running scene; event 11 says it is ready.
    static Stage* create(uint16_t index);
    explicit Stage(const STAGE_PROTO& proto);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void initWithProto();
    // Grows the grid until it has row `row`; each new row r gets getMaxCol(r) + 1 empty cells.
    void addRow(uint16_t row);
    void addBlib(uint16_t row, uint16_t col, BLIB* bubble);
    // The caller keeps row and col within the grid.
    BLIB* getBlib(uint16_t row, uint16_t col) const { return grid[row][col]; }
    BLIB* getBlib(uint16_t id) const;
    // Forgets the listed bubbles (the scene graph is left alone); launcher bubbles are never recoloured.
    void clearByList(const std::vector<BLIB*>& list);
    void clearBuffByList(std::vector<BLIB*>& list);
    // Drops empty rows from the bottom; row 0 always stays.
    void clearOverRows();
    void clearAll();

    // A colour present on the board other than `excluded` (0 = none); any colour when none qualifies.
    uint8_t randomValue(uint8_t excluded);
    // A new autoreleased bubble of a random colour.
    BLIB* randomBlib();
    // A bubble of `value` left the board by a change of colour; the caller has already counted the new
    // value. Recolours every ready bubble once the last of `value` is gone.
    void releaseColorRef(uint8_t value);
    // The next bubble for the launcher (retained), or none when the queue has run out.
    BLIB* getNxtWaitBlib();
    // After a shot (the fired bubble already unlinked from readyBlibs): reports the new front and appends
    // one more from the queue. Both are none when no ready bubble is left.
    void changeWaitToReady(BLIB*& front, BLIB*& added);
    void switchReadyBlib();
    // 99 in a stage of unlimited shots.
    uint8_t getLeftWaitCnt() const;
    // Hands every launcher bubble to `out` (one reference each) and empties both launcher lists.
    void getLeftSendBlibs(std::vector<BLIB*>& out);
    void addMoreSendBlib(uint8_t count);

    std::unordered_map<uint32_t, BLIB*> blibs{10};
    // Front: loaded and fired next; second: shown as the next bubble. At most two during play.
    std::list<BLIB*> readyBlibs;
    uint32_t nextBlibId = 0;  // bubbles keep the low 16 bits
    STAGE_PROTO proto;
    uint8_t topCount = 0;    // bubbles counted in row 0 (top-row, timed and descending modes)
    uint8_t rescueLeft = 0;  // rescue mode: targets still on the board
    uint8_t rescued = 0;     // rescue mode: targets saved so far
    // grid[r][c]: the bubble of row r, column c, or none.
    std::vector<std::vector<BLIB*>> grid;
    // Board bubbles per current value code; never below 0.
    std::array<int16_t, 20> colorRefs{};
    std::list<BLIB*> waitBlibs;  // behind the two ready bubbles, in firing order
    // colors[i] is the colour used for file colour i + 1.
    std::vector<uint8_t> colors;
    std::set<uint32_t> changeIds;  // defined as colour changers (13): recoloured every round
    std::set<uint32_t> rollIds;    // wheels (15, 16): roll after every docked shot
    std::set<uint32_t> anchorIds;  // anchor buff: hold their neighbours up like the top row

private:
    void createRow(size_t r);
    void finishBuilding();
    void countDown(uint8_t& counter) {
        if (counter > 0) --counter;
    }
    void dropColorRef(uint8_t value);  // clamped at 0

    // Runs the row-by-row building; taken off the scene when the stage goes first.
    blib::RefPtr<blib::Node> m_builder;
};
