#pragma once

namespace blib {

// How a drawn texel meets what is already there. Assets are straight alpha.
enum class BlendMode {
    Normal,    // src·a + dst·(1 − a)
    Additive,  // src·a + dst
};

}  // namespace blib
