#pragma once
#include <cstdint>
#include <string>

#include "tools/sim/LevelPlan.h"

// Plays a LevelPlan through the real level code headless, as the simulator's bots do, and checks after
// every shot what the level must keep true:
// - the shot docks in the cell its aim showed (or bursts there), and it docks within a few seconds;
// - every board bubble sits in the grid cell it names and is known to the model by its id, and no bubble
//   of the level (on the board, falling, or thrown up at the end) leaves the field sideways or below;
// - the colour counters count exactly the board's bubbles, and the loaded bubble has a colour that is on
//   the board (while the board has any colour; not on a descending board, where bubbles may drop between
//   the refill and the check);
// - the level reaches its result, and shows it, within a bound of game time.
// Memory and undefined behaviour are the sanitizers' part: build with them to have those checked too.
class LevelFuzzer final {
public:
    struct Report {
        std::string failure;  // the first broken invariant; empty when the level kept them all
        bool ended = false;   // won or lost
        bool won = false;
        uint32_t shots = 0;
        double seconds = 0;   // game time played
    };

    // `resources` is the built Resources folder (the level needs its art); `data` a writable folder.
    LevelFuzzer(std::string resources, std::string data);
    ~LevelFuzzer();
    LevelFuzzer(const LevelFuzzer&) = delete;
    LevelFuzzer& operator=(const LevelFuzzer&) = delete;
    Report play(const LevelPlan& plan);

    // Game time a level may take to reach its result and show it.
    static constexpr double kMaxSeconds = 900;
    // Game time a shot may fly before it counts as lost.
    static constexpr double kMaxFlight = 8;

private:
    std::string m_resources;
    std::string m_data;
};
