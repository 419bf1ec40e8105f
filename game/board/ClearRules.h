#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class BLIB;
class Stage;

// What the clearing rules read from the level that fired the shot.
struct ClearLevel {
    uint16_t firstBodyRow = 0;  // rows above it are under the top bar and take no part
    uint8_t combo = 0;          // consecutive clearing shots so far, 0 to 10
    uint16_t penetrations = 0;  // bubbles the fireball has burnt this shot, the one in hand included
    // The bubble waiting beside the launcher, or none. Read each time a dye recolours, because emptying a
    // colour from the board can recolour it in the middle of the search.
    const BLIB* next = nullptr;
    // Bubbles already bursting or falling (by id): a frozen one among them does not thaw again.
    const std::set<int32_t>* fallingIds = nullptr;
};

// A colour bubble a dye turned into another colour.
struct Recolour {
    BLIB* bubble = nullptr;
    uint8_t from = 0;
    uint8_t to = 0;
};

// The outcome of one search. Bubbles are listed, never removed: the level enters `cleared` into its
// falling ids, takes them out of the model (Stage::clearByList), applies `buffBlibs`
// (Stage::clearBuffByList), stores `combo`, plays `sounds` in order and shows the animations.
struct ClearResult {
    bool searched = false;            // false for a none shot: nothing changes, the level's buff list stays
    std::vector<BLIB*> cleared;       // ascending id
    std::vector<BLIB*> buffBlibs;     // ascending id; they stay on the board and lose their buff
    uint8_t combo = 0;                // the new combo count
    bool bigGroup = false;            // some colour group of three or more formed
    std::vector<const char*> sounds;  // file names, in the order they are played
    std::vector<uint16_t> flashRows;  // ascending; each shows "e_flash2.json" across its row
    // Dyes reached by another dye's recolouring: their "dye3" picture shows and plays once.
    std::vector<BLIB*> dyeGlows;
    // Already applied to the bubbles (value and buff) and to the stage's colour counters, because later
    // recolourings draw from those counters.
    std::vector<Recolour> recolours;
};

// What a shot clears: same-colour groups of three or more from the shot, and everything the special
// bubbles (lead, glass, iron, dye, flash, ultra, row bomb, fireball) and the buffs add or spare.
class ClearRules final {
public:
    // `shot` is the bubble that has just docked, or the flying fireball with `hit` the board bubble it
    // burns into (none otherwise). The shot, when it docked, is already in the model. The level's own
    // search is this call plus its part of the result: the cleared ids into its falling ids, `buffBlibs`
    // and `combo` stored, the sounds played, "e_flash2.json" at half the board's width and the height of
    // each flash row's cells, and the "dye3" frames on each dye glow.
    static ClearResult findClear(Stage& stage, const ClearLevel& level, BLIB* shot, BLIB* hit);

    // The combo after a shot: a fireball counts its burns, any other shot needs more cleared bubbles than
    // the glass and iron it hit plus itself. Never above 10.
    static uint8_t nextCombo(uint8_t combo, bool fireball, uint16_t penetrations, size_t cleared,
                             size_t hits);

    static constexpr uint8_t kMaxCombo = 10;
};
