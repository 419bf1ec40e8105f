// Any bytes as a level and a player's actions (LevelPlan's compact encoding), played through the real
// level code with every invariant of LevelFuzzer checked after each shot.
#include <cstddef>
#include <cstdint>

#include "fuzz/levels/LevelUnderTest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    playOrAbort(LevelPlan::decode(data, size), "fuzz_level");
    return 0;
}
