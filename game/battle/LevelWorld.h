#pragma once
#include <vector>

#include "game/battle/LevelEnd.h"

class Battle;

// What the level asks of the world around it: sound, the analytics service, the pages it opens over
// itself, the save's record of the stage, the map's one-shot flags and the leaderboard. The level reaches no screen's class and no service
// but through this; the game's own answer is LevelWorld::game(), and a test may hand the level another.
class LevelWorld {
public:
    virtual ~LevelWorld() = default;

    // The game's world: the real audio, analytics, pages and map. It does nothing where a part is missing
    // (no audio device, no map under a level started from the command line).
    static LevelWorld& game();

    // Sound.
    virtual void cacheSound(const char* file) = 0;
    virtual void playSound(const char* file) = 0;
    virtual void playMusic(const char* file) = 0;  // looped
    virtual void pauseMusic() = 0;

    // Analytics: the level's begin and end, and an item used in it (`stage` the stage's id).
    virtual void missionBegun(unsigned stage) = 0;
    virtual void missionEnded(unsigned stage, bool won) = 0;
    virtual void itemUsed(const char* item, unsigned stage) = 0;

    // Pages over the level.
    virtual void openResult(bool won) = 0;
    virtual void openPause() = 0;
    // The single-item purchase for `item`; the row bomb's page is told the stage, which decides its price.
    virtual void openItemPurchase(int item, unsigned stage, bool isBomb) = 0;
    // The entry dialog's choice of pre-level items into `out`, when a dialog started this level; false
    // (and `out` untouched) otherwise.
    virtual bool entryItemSelection(std::vector<bool>& out) = 0;
    // The pause and result pages learn which level they belong to as they open.
    virtual void handPage(int tag, Battle& level) = 0;

    // The save: what it holds of `stage` as the level ends, and the result written into it.
    virtual StageRecord stageRecord(unsigned stage) = 0;
    virtual void saveResult(unsigned stage, const ResultRecord& record) = 0;

    // The home map's one-shot flags: a life to show given back, the next stage's unlock to show.
    virtual void markLifeReturned() = 0;
    virtual void markNextStageOpened() = 0;

    // The leaderboard takes the player's total score.
    virtual void uploadScore(int total) = 0;
};
