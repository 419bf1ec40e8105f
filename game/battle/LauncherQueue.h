#pragma once

class BLIB;
class Stage;

// The launcher's two bubbles: the loaded one, which the next shot fires, and the next one beside it. They
// are the front of the board model's ready queue (Stage::readyBlibs), which refills them from the bubbles
// behind; this part keeps which is which while a shot flies, a swap runs or a refill lands. It borrows the
// bubbles: the level's layer holds the ones on screen, the model the others.
class LauncherQueue {
public:
    BLIB* loaded() const { return m_loaded; }
    BLIB* next() const { return m_next; }

    // A swap's jump is under way: the next swap waits for it, and a shot ends it.
    bool swapping() const { return m_swapping; }
    void setSwapping(bool swapping) { m_swapping = swapping; }

    // The level begins or begins again: the queue's first two are loaded and next. A queue of one is
    // refilled first, so that a next bubble stands beside it whenever the stage has one behind.
    void load(Stage& stage);
    // After a shot (already taken off the queue's front): the new front is loaded and one more bubble comes
    // up as next; a loaded colour the board no longer holds is replaced by one it does.
    void refill(Stage& stage);
    // Loaded and next change places, in the stage's queue too; false (nothing changes) without a next
    // bubble or while a swap runs.
    bool swap(Stage& stage);
    // The shot has left the launcher for the board: nothing is loaded until the refill.
    void fired(const BLIB* shot);
    // The level ends: the launcher's bubbles go back to the model or fly off in the bonus phase.
    void empty();

private:
    BLIB* m_loaded = nullptr;
    BLIB* m_next = nullptr;
    bool m_swapping = false;
};

// Each round the board's colour changers take a colour the board still holds (the stage's random stream,
// in ascending id order). True when the board has a changer: the round's colour sound plays then, even
// when every changer drew the colour it had.
bool recolourChangers(Stage& stage);
