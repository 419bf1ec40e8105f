#pragma once
#include "engine/platform/FileUtils.h"

#include <string>

// The readable JSON sources of the game's other data files ("waypoints.cfg", "props.cfg", "sign.cfg",
// "share.cfg", "Cdkey.cfg"), checked and packed into the MessagePack layouts the game reads by position.
// The source's file stem names the kind: data/props.json becomes "props.cfg". Formats: docs/levels.md.
class ConfigSource final {
public:
    // True when `stem` is one of the five kinds.
    static bool isKnown(const std::string& stem);
    // Packs the JSON `text` of kind `stem`; false with "name: reason" in `error`.
    static bool compile(const std::string& stem, const std::string& text, const std::string& name,
                        blib::Bytes& out, std::string& error);
};
