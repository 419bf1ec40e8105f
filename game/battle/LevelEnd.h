#pragma once

// The level's result as a pure rule: what the save holds of the stage before, how the level ended, and
// what that changes in the save. The level reads and writes the save through its world
// (LevelWorld::stageRecord and saveResult).

// The ending runs in phases: a won level's remaining board falls, then the bonus phase sends the
// launcher's bubbles (and a timed stage's seconds, as bubbles) into the air and, once they have landed,
// throws the bins' bubbles up; the result is recorded when nothing is left in the air. The level asks
// again after every landing.
struct EndingState {
    bool shown = false;      // the result is recorded and its page on its way
    bool won = false;
    bool boardLeft = false;  // bubbles still on the board
    bool falling = false;    // bubbles still in the air (falling, shot up, thrown from a bin)
};
enum class EndStep {
    Nothing,    // the result is already shown
    DropBoard,  // the rest of the board falls; its landings ask again
    Bonus,      // the bonus phase's next part, then the result if nothing flies
    Wait,       // a landing still to come asks again
    Record,     // the result is recorded and its page opens
};
EndStep nextEndStep(const EndingState& s);

// What the save holds of a stage and of the player as the level ends.
struct StageRecord {
    bool kept = false;          // there is a save to record into (none in tools and some tests)
    unsigned bestScore = 0;     // the stage's best score
    unsigned totalScore = 0;    // the sum of the best scores of every stage, the leaderboard's figure
    unsigned stars = 0;         // the stage's stars
    bool atFrontier = false;    // the stage is the map's frontier point: its first win opens the next one
    unsigned nextFrontier = 0;  // the frontier after that win (the map's last point stays the last)
    bool livesRefill = false;   // the life clock stands and the lives are not full
};

struct LevelResult {
    bool won = false;
    unsigned score = 0;
    unsigned stars = 0;
};

// What changes. A loss may still set a best score; only a win opens the next stage or keeps stars.
struct ResultRecord {
    bool newBest = false;  // bestScore and totalScore are new, and the leaderboard hears the total
    unsigned bestScore = 0;
    unsigned totalScore = 0;
    bool opensNext = false;  // the map's frontier moves to `frontier`
    unsigned frontier = 0;
    bool newStars = false;  // more stars than the stage had
    unsigned stars = 0;
    bool returnsLife = false;  // a first three-star result while the lives are refilling gives one back
};

ResultRecord recordResult(const StageRecord& before, const LevelResult& now);
