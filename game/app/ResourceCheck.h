#pragma once
#include <string>

// The launch's check of the resources the game needs: every file the build listed in
// "resources.manifest" is there with the size the build gave it, and the pictures, sheets and skeletons
// read as what they claim to be. Without it a missing sheet crashed the first level, a missing logo kept
// the logo up for ever and an empty --resources folder started a game with no pictures.
class ResourceCheck final {
public:
    static constexpr const char* kManifest = "resources.manifest";
    // Empty when everything is in order; else a sentence naming the first file missing or damaged.
    static std::string check(const std::string& root);
};
