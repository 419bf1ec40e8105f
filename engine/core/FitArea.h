#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/Types.h"

namespace blib {

// How a design is shown on a frame whose shape may differ from it.
enum class FitPolicy {
    // The design covers the frame; what sticks out is cut off.
    NoBorder,
    // The whole design is shown, as large as fits, centred; the rest of the frame is a border.
    ShowAll,
};

// The rectangle of `frame` (pixels, origin top-left) that the design is drawn into: the whole frame for
// NoBorder; for ShowAll the largest centred rectangle of the design's shape, in whole pixels. A frame
// within a pixel of the design's shape is used whole, so that rounding never leaves a one-pixel border.
inline Rect fitArea(Size frame, Size design, FitPolicy policy) {
    const Rect whole(0, 0, frame.width, frame.height);
    if (policy == FitPolicy::NoBorder || design.width <= 0 || design.height <= 0) return whole;
    const float scale = std::min(frame.width / design.width, frame.height / design.height);
    const float w = std::max(1.0f, std::round(design.width * scale));
    const float h = std::max(1.0f, std::round(design.height * scale));
    if (frame.width - w <= 1 && frame.height - h <= 1) return whole;
    return Rect(std::floor((frame.width - w) / 2), std::floor((frame.height - h) / 2), w, h);
}

// A point of a window in its own coordinates (`points`, origin top-left) as a point of the fit area in
// pixels: on a HiDPI screen the drawable (`pixels`) has more pixels than the window has points.
inline Vec2 windowPointToArea(Vec2 p, Size points, Size pixels, const Rect& area) {
    const float sx = points.width > 0 ? pixels.width / points.width : 1;
    const float sy = points.height > 0 ? pixels.height / points.height : 1;
    return {p.x * sx - area.origin.x, p.y * sy - area.origin.y};
}

}  // namespace blib
