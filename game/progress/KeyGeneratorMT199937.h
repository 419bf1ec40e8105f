#pragma once
#include <cstdint>

// Draws a scrambling key for MemType: one value from the platform's random device seeds a fresh 32-bit
// Mersenne twister, whose first output is the key. Every call is independent. Defined for uint32_t only.
template <typename T>
struct KeyGeneratorMT199937 {
    T operator()() const;
};

template <>
uint32_t KeyGeneratorMT199937<uint32_t>::operator()() const;
