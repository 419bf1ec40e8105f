#include "game/battle/LevelEnd.h"

ResultRecord recordResult(const StageRecord& before, const LevelResult& now) {
    ResultRecord r;
    if (!before.kept) return r;
    if (before.bestScore < now.score) {
        r.newBest = true;
        r.bestScore = now.score;
        r.totalScore = before.totalScore + now.score - before.bestScore;
    }
    if (!now.won) return r;
    // Only a first win of the stage at the frontier moves it on: one behind it was passed before (a win
    // without a star keeps no stars to say so), and one beyond it is reachable only from the command line.
    if (before.stars == 0 && before.atFrontier) {
        r.opensNext = true;
        r.frontier = before.nextFrontier;
    }
    if (before.stars < now.stars) {
        r.newStars = true;
        r.stars = now.stars;
        r.returnsLife = now.stars == 3 && before.livesRefill;
    }
    return r;
}

EndStep nextEndStep(const EndingState& s) {
    if (s.shown) return EndStep::Nothing;
    if (s.won) return s.boardLeft ? EndStep::DropBoard : EndStep::Bonus;
    return s.falling ? EndStep::Wait : EndStep::Record;
}
