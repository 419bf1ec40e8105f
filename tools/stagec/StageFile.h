#pragma once
#include "engine/platform/FileUtils.h"
#include "game/board/StageProto.h"

#include <string>

// The "%u.stage" layout from the writing side: 8 free header bytes ("BLIBSTG" and a format byte), the
// payload length (32-bit little-endian), then the MessagePack root array of 14 elements with the rows
// counted from the bottom. Also the JSON form of a record that `blib-stagec --dump` prints.
class StageFile final {
public:
    static blib::Bytes pack(const STAGE_PROTO& proto);
    // One JSON object keyed by the record's field names (the id is left out: it depends on the map).
    static std::string toJson(const STAGE_PROTO& proto);
};
