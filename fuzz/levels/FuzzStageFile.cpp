// Any bytes as a "%u.stage" file: the loader either refuses, leaving the record as it was, or gives a
// record the level can hold, which is then played through the real level with random aims.
#include <cstdlib>

#include "fuzz/levels/LevelUnderTest.h"
#include "game/board/StageProto.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}

// What the level relies on in every record the loader accepts.
void checkPlayable(const STAGE_PROTO& p) {
    check(p.mode <= kLastMode && p.firstRowType <= 1);
    check(!p.rows.empty() && p.rows.size() <= kMaxBoardRows && p.sendProtos.size() <= kMaxSendBubbles);
    bool anyBubble = false;
    for (size_t r = 0; r < p.rows.size(); ++r) {
        check(p.rows[r].size() <= rowCells(uint32_t(r), p.firstRowType));
        for (const BLIB_PROTO& b : p.rows[r]) {
            check(b.row == r && b.value <= kLastBoardValue && b.buff <= kLastBuff);
            anyBubble |= b.value != 0;
        }
    }
    check(anyBubble);
    for (const BLIB_PROTO& b : p.sendProtos) check(isLaunchableValue(b.value) && b.buff <= kLastBuff);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    STAGE_PROTO untouched;
    untouched.id = 7;
    STAGE_PROTO proto = untouched;
    std::string why;
    const bool ok = readStageProto(data, size, proto, why);
    check(ok == why.empty() && proto.id == 7);
    if (!ok) {
        check(proto == untouched);  // a refused file leaves the record as it was
        return 0;
    }
    checkPlayable(proto);
    LevelPlan plan;
    plan.proto = proto;
    for (size_t i = 0; i < size; ++i) plan.seed = plan.seed * 31 + data[i];
    playOrAbort(plan, "fuzz_stage_file");
    return 0;
}
