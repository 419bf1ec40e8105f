#pragma once
#include <cstdint>

#include "game/board/StageProto.h"

// The goal, the clock and the descent of a level as pure rules: the level hands in where it stands and
// carries out what they answer (ending the level, the timers, the danger line's pictures and sounds).

// Where the level stands after a change.
struct GoalState {
    StageMode mode = MODE_TOPING;
    bool limitedShots = true;    // the stage has a shot count (timed stages may not)
    unsigned leftToShoot = 0;    // bubbles still in the launcher and its queue
    bool boardEmpty = false;
    unsigned topCount = 0;       // bubbles in the top row
    unsigned rescueLeft = 0;     // rescue targets still on the board
    float timeLeft = 0;          // seconds, timed stages
    bool sunk = false;           // a descending board's bottom is at or below the danger line
};

enum class LevelOutcome { Playing, Won, Lost };

struct GoalVerdict {
    LevelOutcome outcome = LevelOutcome::Playing;
    bool byGoal = false;     // the mode's own goal decided, not the shots running out
    bool lostAtLine = false;  // lost to the descending board reaching its line
};

// The mode's goal comes first: a last bubble that reaches it wins rather than running out of shots.
GoalVerdict judgeGoal(const GoalState& s);

// One tick of the timed stages' clock: the seconds shown (rounded), a tip at 60, 30 and 10 seconds, the
// countdown sound from 10 seconds on.
struct ClockTick {
    float timeLeft = 0;
    unsigned shown = 0;
    bool tip = false;
    bool countdown = false;
};
ClockTick tickClock(float timeLeft, float dt);

// One descent tick of 0.02 s for a board whose bottom edge is at `bottom` in the layer: how far it sinks
// and the state the danger line should show (0 hidden, 1 "idle", 2 "idle2" with a warning, 3 "idle3"
// once it has reached the line, where it stops).
struct DescentTick {
    float sink = 0;
    int lineState = 0;
};
DescentTick tickDescent(float bottom, float dangerLine, float warningLine, float slowLine);
