#pragma once
#include <algorithm>

#include "engine/core/Node.h"

// Pictures of text are drawn once and shown in several places: where a place has less room than the
// picture takes, the picture is set smaller to fit it, never larger than the scale the layout gives.
class ScreenFit final {
public:
    // The scale at which `node`'s content takes at most `width` × `height`, and at most `scale`.
    static float scaleFor(const blib::Node* node, float width, float height, float scale = 1) {
        const blib::Size s = node->getContentSize();
        if (s.width > 0) scale = std::min(scale, width / s.width);
        if (s.height > 0) scale = std::min(scale, height / s.height);
        return scale;
    }
    static void fit(blib::Node* node, float width, float height, float scale = 1) {
        node->setScale(scaleFor(node, width, height, scale));
    }
};
