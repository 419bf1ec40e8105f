#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/platform/FileUtils.h"

// The MessagePack payloads of the structured save records: a stage map (stage number → stars or best
// score) and the item lock list. Readers reject a payload as a whole: anything but exactly one value of
// the right shape, with every element of the right type, gives false.
class SavePayload final {
public:
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

    // Pairs in the order given (the caller passes them by ascending stage); numbers packed as signed
    // 32-bit integers in their shortest form.
    static blib::Bytes packStageMap(const Pairs& pairs);
    // Pairs in payload order, duplicates included; false when the payload is not a map of integers.
    static bool unpackStageMap(const uint8_t* data, size_t length, Pairs& out);

    static blib::Bytes packLocks(const std::vector<bool>& locks);
    // Every element in order; false when the payload is not an array of booleans.
    static bool unpackLocks(const uint8_t* data, size_t length, std::vector<bool>& out);
};
