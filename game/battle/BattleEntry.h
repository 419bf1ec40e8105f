#pragma once
#include <functional>

// The way into a level without the map: what the stage-entry dialog's "go" does, for `blib --level N`.
class BattleEntry final {
public:
    // Whether the map has stage `id`: a point of the map names it and its stage record was loaded.
    static bool hasStage(unsigned id);
    // Closes the cloud over a plain scene, builds the board, pushes the level scene and opens the cloud
    // again (event 17). No life is spent and no item is chosen. `afterLevel` runs when the level has
    // been left and the plain scene shows again (null: it stays).
    static void start(unsigned id, std::function<void()> afterLevel = nullptr);
};
