#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace blib {

// A value of an XML property list (the format of sprite sheets and particle files): a dictionary, an
// array, a string, a number or a boolean. Lookups of missing keys give an empty value, so readers can
// ask for what they need with defaults and no checks.
class Plist final {
public:
    enum class Kind { None, Dict, Array, String, Real, Integer, Bool };

    // Parses a whole document (the root dict or array); Kind::None when the text is not a property list.
    static Plist parse(const std::string& xml);
    static Plist parseFile(const std::string& name);

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    const Plist& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return m_dict.count(key) != 0; }
    const std::map<std::string, Plist>& dict() const { return m_dict; }
    const std::vector<Plist>& array() const { return m_array; }

    std::string asString(const std::string& fallback = "") const;
    double asNumber(double fallback = 0) const;
    bool asBool(bool fallback = false) const;

    // The "{x,y}" and "{{x,y},{w,h}}" strings of sprite sheets.
    Vec2 asVec2() const;
    Size asSize() const;
    Rect asRect() const;

private:
    friend class PlistReader;
    Kind m_kind = Kind::None;
    std::string m_text;  // strings, and numbers as written
    std::map<std::string, Plist> m_dict;
    std::vector<Plist> m_array;
};

}  // namespace blib
