#pragma once
#include "game/board/StageProto.h"

#include <cstdint>
#include <map>
#include <string>

// A level as its author writes it (the format is in docs/levels.md), turned into the record the game's
// loader will give back for the compiled file.
class StageSource final {
public:
    // Parses `text`; `name` prefixes error messages ("name:line: ..."). False with the first error in `error`.
    bool parse(const std::string& text, const std::string& name, std::string& error);

    uint32_t number() const { return m_number; }  // the stage number, which names the file "%u.stage"
    const STAGE_PROTO& proto() const { return m_proto; }
    // The source line of a keyword ("send": its first line; "board": the line before row 0), 0 if absent.
    int lineOf(const std::string& keyword) const {
        auto it = m_lines.find(keyword);
        return it == m_lines.end() ? 0 : it->second;
    }

    // Value and buff codes of one board or launcher cell ("3", "Pc", "12f", "."); false when unknown.
    static bool parseCell(const std::string& token, uint32_t& value, uint32_t& buff);

private:
    uint32_t m_number = 0;
    STAGE_PROTO m_proto;
    std::map<std::string, int> m_lines;
};
