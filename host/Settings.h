#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace blib::host {

// The desktop host's configuration ("settings.json"): what a phone's host app would hold in its manifest,
// its resources and the publisher's configuration. Every value has a default, so a missing or partial
// file still gives a working game.
struct Settings {
    // Empty: the game starts its own server (the embedded default) and both point at it.
    std::string serverUrl;
    std::string shareUrl;
    std::string shareAppKey;   // 12 lowercase hex characters
    std::string wechatAppId;   // 18 characters
    struct Store {
        std::string prefix = "blb";  // 3 lowercase letters
        std::string suffix = "sv";   // 2 lowercase letters
        std::array<uint32_t, 4> seeds{2654435761u, 2246822519u, 3266489917u, 668265263u};
        uint32_t digestSeed = 374761393u;
    } store;
    std::map<std::string, std::string> meta;  // app meta-data: "logo_type", "platform_type"
    int networkType = 1;
    bool musicEnabled = true;
    std::string moreGamesUrl;
    bool debugPage = false;
    bool stopwatch = false;  // developer setting: per-phase timings of a level on stderr

    // Reads `text` (JSON) over the defaults; unknown keys are ignored, wrongly typed ones keep their
    // default. Returns false (and leaves the defaults) when the text is not a JSON object.
    bool parse(const std::string& text, std::string* error = nullptr);

    // The process-wide settings, loaded once at start-up.
    static Settings& current();
};

}  // namespace blib::host
