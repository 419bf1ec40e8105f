#pragma once

namespace blib {
class Scene;
}

// The start scene: an empty scene whose entering opens the start page (PAGE_TAG 0). The page itself —
// title, crab, start button, the cloud transition into the home map — is built with the home map.
class Start final {
public:
    static blib::Scene* scene();
};
