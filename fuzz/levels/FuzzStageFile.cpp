// Any bytes as a "%u.stage" file: the loader either fills a record whose rows are consistent or refuses.
#include "game/board/StageProto.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    STAGE_PROTO untouched;
    untouched.id = 7;
    STAGE_PROTO proto = untouched;
    std::string why;
    const bool ok = readStageProto(data, size, proto, why);
    if (ok != why.empty() || proto.id != 7) std::abort();
    if (!ok && !(proto == untouched)) std::abort();  // a refused file leaves the record as it was
    for (size_t r = 0; r < proto.rows.size(); ++r)
        for (const BLIB_PROTO& b : proto.rows[r])
            if (b.row != r) std::abort();
    return 0;
}
