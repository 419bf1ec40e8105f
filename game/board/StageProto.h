#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One bubble as a stage file defines it. `row` counts from the top of the board (0 = top row); the file
// counts from the bottom and the loader converts. Launcher definitions keep the file's number unchanged.
struct BLIB_PROTO {
    uint32_t aux = 0;    // carried with the bubble, read by no rule
    uint32_t value = 0;  // value code; 0 is an empty cell
    uint32_t row = 0;
    uint32_t col = 0;
    uint32_t buff = 0;   // a BUFF_TAG; 0 = none

    bool operator==(const BLIB_PROTO&) const = default;
};

enum StageMode : uint32_t {
    MODE_SAVING = 0,   // rescue `goal` targets
    MODE_TOPING = 1,   // clear `goal` bubbles from the top row
    MODE_TIMING = 2,   // clear the board within `goal` seconds
    MODE_DOWNING = 3,  // clear the board before it sinks to the danger line
};

// One stage's definition; a value type that a new board model copies.
struct STAGE_PROTO {
    uint16_t id = 0;                    // position in s_stageProtos; 0 only for the empty record
    StageMode mode = MODE_SAVING;       // one of the four modes
    uint32_t firstRowType = 0;          // a FirstRowType: stagger of grid row 0 (0 long first, 1 short)
    // rows[r]: grid row r, one definition per cell in column order, at most rowCells(r) of them; at least
    // one bubble in all
    std::vector<std::vector<BLIB_PROTO>> rows;
    uint8_t randomSend = 0;             // non-zero: the launcher is filled with random bubbles
    uint8_t shuffleColor = 0;           // non-zero: the five colours are permuted at stage start
    uint8_t shots = 0;                  // 0 = unlimited
    std::vector<BLIB_PROTO> sendProtos; // launcher queue in shooting order
    std::vector<uint32_t> starScores;   // one threshold per star
    uint16_t goal = 0;                  // seconds, rescue count or top-row count, by mode
    std::map<uint32_t, uint8_t> itemFlags;  // 1-based item id -> flag; flag 0 locks a pre-level item
    uint8_t background = 0;             // theme N of "b_N.plist"
    uint8_t guide = 0;                  // guide picture N of "g_N"; 0 = none

    bool operator==(const STAGE_PROTO&) const = default;
};

// What a stage file may hold; the loader refuses anything else, and the level relies on it.
inline constexpr uint32_t kLastBoardValue = 16;  // board cells: 0 (empty) to 16; 17 to 19 only launch
inline constexpr uint32_t kLastValue = 19;       // the fireball, the highest value code of all
inline constexpr uint32_t kRandomColourValue = 6;
inline constexpr uint32_t kLastBuff = 6;         // BUFF_ANCHOR
inline constexpr uint32_t kLastMode = MODE_DOWNING;
// Row 0 and every other row of that stagger hold 11 cells, the others 10 (as the hex grid has it).
inline constexpr uint32_t kLongRowCells = 11;
inline constexpr uint32_t kShortRowCells = 10;
// Rows of one board, and launcher bubbles of one stage: each bubble needs one of the 16-bit ids.
inline constexpr size_t kMaxBoardRows = 255;  // the falling search also works on 8-bit rows
inline constexpr size_t kMaxSendBubbles = 255;

// A launcher bubble is a colour (1 to 5), a random colour (6) or an item's bubble (17 to 19).
inline constexpr bool isLaunchableValue(uint32_t v) {
    return (v >= 1 && v <= kRandomColourValue) || (v > kLastBoardValue && v <= kLastValue);
}
// Cells of grid row `row` for a stage of stagger `firstRowType` (0: row 0 is long; else short).
inline constexpr uint32_t rowCells(uint32_t row, uint32_t firstRowType) {
    return ((row % 2 == 0) == (firstRowType == 0)) ? kLongRowCells : kShortRowCells;
}

// Every stage; index k is the k-th stage point of the map, index 0 the empty record.
extern std::vector<STAGE_PROTO> s_stageProtos;

// Reads the bytes of one stage file into `out` (whose id is left as it was). On any fault of the file, and
// for a board the level cannot hold (see the limits above), it returns false, leaves `out` untouched and
// says why in `why`; it never reads outside `data`.
bool readStageProto(const uint8_t* data, size_t size, STAGE_PROTO& out, std::string& why);
