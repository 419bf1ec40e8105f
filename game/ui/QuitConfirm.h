#pragma once
#include "game/ui/Confirm.h"

// "Give up the level?" asked from the pause page's quit button; it costs a life.
class QuitConfirm : public Confirm {
public:
    bool init() override;
    void onEnter() override;
};
