#pragma once
#include <string>

#include "engine/core/Types.h"

namespace blib {
class Node;
}

// The picture of a reward with its "*count" label, floating up from a point of the running scene and
// fading away; the sign-in and coupon pages show every reward they credit this way, one second apart.
class RewardFly final {
public:
    static constexpr int kZOrder = 100;
    // The reward's picture: "item_%d" for items (and anything else), "res_coin" for 8, "res_life" for 7
    // when `lifePicture` (the coupon page names lives; the sign-in page never gives any).
    static std::string pictureOf(unsigned id, bool lifePicture);
    // `world` in design units; waits `delay` seconds first. Null when there is no running scene.
    static blib::Node* show(const blib::Vec2& world, const std::string& picture, unsigned count, float delay);
};
