#pragma once
#include "game/ui/Confirm.h"

// "Restart the level?" asked from the pause page's replay button; it costs a life.
class ReplayConfirm : public Confirm {
public:
    bool init() override;
    void onEnter() override;
};
