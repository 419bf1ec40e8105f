// Any bytes as "waypoints.cfg": the loader either gives points numbered by position or nothing.
#include "game/board/StagePointProto.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<STAGE_POINT_PROTO> points(3);
    std::string why;
    const bool ok = readStagePoints(data, size, points, why);
    if (ok != why.empty()) std::abort();
    if (!ok && !points.empty()) std::abort();
    if (points.size() > kMaxMapPoints) std::abort();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].idx != i) std::abort();
    return 0;
}
