#pragma once
#include <cstdint>

// A value kept scrambled in memory under a key of its own, so that a memory scanner looking for the
// player's coin count does not find it. `N` is part of the type only; it does not enter the scrambling.
template <typename T, int N, typename KeyGen>
class MemType final {
public:
    MemType() : key(KeyGen()()) {}

    void setValue(T v) { stored = rotl(static_cast<uint32_t>(v)) ^ key; }
    // Meaningless until the first setValue().
    T getValue() const { return static_cast<T>(rotr(stored ^ key)); }

private:
    static uint32_t rotl(uint32_t v) { return v << 1 | v >> 31; }
    static uint32_t rotr(uint32_t v) { return v >> 1 | v << 31; }

    uint32_t key;  // drawn once at construction, never changed
    uint32_t stored = 0;
};
