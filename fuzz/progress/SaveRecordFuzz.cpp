// Feeds outside bytes to every reader of a save record. The first byte picks the path:
//   0: the bytes as a stored record, deciphered under one of the record names;
//   1: the bytes as a payload, read as a stage map and as a lock list;
//   2: the bytes as a payload, written as a record and read back (must round-trip), then read.
// Whatever a reader accepts must survive being written again and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/progress/RecordCipher.h"
#include "game/progress/SavePayload.h"

namespace {
const char* const kNames[] = {"Coin",           "LifeCur",         "MaxScore",
                              "__StageStars__", "__StateScores__", "__LockStates__"};

void check(bool ok) {
    if (!ok) std::abort();
}

void readPayload(const uint8_t* data, size_t size) {
    SavePayload::Pairs pairs;
    if (SavePayload::unpackStageMap(data, size, pairs)) {
        blib::Bytes again = SavePayload::packStageMap(pairs);
        SavePayload::Pairs back;
        check(SavePayload::unpackStageMap(again.data(), again.size(), back) && back == pairs);
    } else {
        check(pairs.empty());
    }
    std::vector<bool> locks;
    if (SavePayload::unpackLocks(data, size, locks)) {
        blib::Bytes again = SavePayload::packLocks(locks);
        std::vector<bool> back;
        check(SavePayload::unpackLocks(again.data(), again.size(), back) && back == locks);
    } else {
        check(locks.empty());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0] % 3;
    const char* name = kNames[data[1] % (sizeof kNames / sizeof kNames[0])];
    data += 2;
    size -= 2;
    switch (mode) {
        case 0: {
            blib::Bytes payload = RecordCipher::decode(name, data, size);
            if (!payload.empty()) readPayload(payload.data(), payload.size());
            break;
        }
        case 1:
            readPayload(data, size);
            break;
        default: {
            blib::Bytes stored = RecordCipher::encode(name, data, size);
            check(stored.size() == 4 * ((size + 3) / 4) + 12);
            blib::Bytes payload = RecordCipher::decode(name, stored.data(), stored.size());
            check(size == 0 ? payload.empty() : payload == blib::Bytes(data, data + size));
            readPayload(payload.data(), payload.size());
            break;
        }
    }
    return 0;
}
