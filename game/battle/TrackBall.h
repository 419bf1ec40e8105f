#pragma once
#include <string>

#include "engine/render/Sprite.h"

enum TRACKBALL_SIZE : int {
    TRACKBALL_SMALL = 0,  // drawn at scale 0.7
    TRACKBALL_BIG = 1,    // drawn at scale 1.0
};

// One dot of the aim line: a sprite that flows along the line by its own velocity (units per tick).
class TrackBall final : public blib::Sprite {
public:
    // A missing frame still gives a dot (it draws nothing).
    static TrackBall* create(const std::string& frame, TRACKBALL_SIZE size);

    blib::Vec2 velocity{2, 0};

private:
    TrackBall() = default;
};
