#pragma once
#include <memory>
#include <string>

#include "engine/core/Types.h"

class Battle;

// A player for the simulator: given the level while it waits for a shot, where the finger aims (in the
// level layer's space). The level itself decides the path and the cell, exactly as for a person.
class Bot {
public:
    virtual ~Bot() = default;
    virtual blib::Vec2 chooseAim(Battle& battle) = 0;

    // "greedy" (the default) or "random"; none for an unknown name.
    static std::unique_ptr<Bot> create(const std::string& name);
};
