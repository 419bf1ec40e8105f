/*
 * Turns property list XML into a tree of Plist values and converts the leaves on request. parse
 * hands the top element to PlistReader, which recurses through dicts and arrays. Scalars are kept
 * as text and become numbers, booleans or geometry only when an accessor asks for them. Bad input
 * shows up as Kind::None, a default value or the caller's fallback, not as an error.
 */
#include "engine/render/Plist.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/FileUtils.h"

namespace blib {

class PlistReader final {
public:
    static Plist read(const tinyxml2::XMLElement* e, int depth) {
        Plist v;
        // The top element has depth 0, so 65 levels are read and anything deeper becomes an empty
        // value. This bounds the recursion.
        if (!e || depth > 64) return v;
        const char* name = e->Name();
        if (std::strcmp(name, "dict") == 0) {
            v.m_kind = Plist::Kind::Dict;
            // Keys and values are siblings in the XML, so a value is the element right after its
            // key. A repeated key overwrites the earlier entry, and a last key with nothing after
            // it is dropped.
            for (const auto* k = e->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
                const auto* value = k->NextSiblingElement();
                if (!value) break;
                v.m_dict[k->GetText() ? k->GetText() : ""] = read(value, depth + 1);
            }
        } else if (std::strcmp(name, "array") == 0) {
            v.m_kind = Plist::Kind::Array;
            for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
                v.m_array.push_back(read(c, depth + 1));
        } else if (std::strcmp(name, "string") == 0) {
            v.m_kind = Plist::Kind::String;
            v.m_text = e->GetText() ? e->GetText() : "";
        } else if (std::strcmp(name, "real") == 0 || std::strcmp(name, "integer") == 0) {
            v.m_kind = name[0] == 'r' ? Plist::Kind::Real : Plist::Kind::Integer;
            v.m_text = e->GetText() ? e->GetText() : "0";
        } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            v.m_kind = Plist::Kind::Bool;
            v.m_text = name;
        }
        return v;
    }
};

namespace {
const Plist& none() {
    // One shared empty value lets operator[] return a reference for a missing key, so chained
    // lookups keep working.
    static const Plist empty;
    return empty;
}

// Numbers out of "{1,2}" or "{{1,2},{3,4}}", in order.
std::vector<float> numbersIn(const std::string& s) {
    std::vector<float> out;
    const char* p = s.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            out.push_back(std::strtof(p, &end));
            // strtof consumes nothing on a lone sign or dot; stepping over it by hand keeps the
            // loop from standing still.
            if (end == p) ++p; else p = end;
        } else {
            ++p;
        }
    }
    return out;
}
}  // namespace

Plist Plist::parse(const std::string& xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return {};
    const auto* root = doc.FirstChildElement("plist");
    // A document may also start with a bare dict. If neither is found, top is null and read gives
    // Kind::None.
    const auto* top = root ? root->FirstChildElement() : doc.FirstChildElement("dict");
    return PlistReader::read(top, 0);
}

Plist Plist::parseFile(const std::string& name) { return parse(FileUtils::getInstance()->getStringFromFile(name)); }

const Plist& Plist::operator[](const std::string& key) const {
    auto it = m_dict.find(key);
    return it == m_dict.end() ? none() : it->second;
}

std::string Plist::asString(const std::string& fallback) const {
    return m_kind == Kind::None || m_kind == Kind::Dict || m_kind == Kind::Array ? fallback : m_text;
}

double Plist::asNumber(double fallback) const {
    switch (m_kind) {
        case Kind::Real:
        case Kind::Integer:
        case Kind::String: {
            char* end = nullptr;
            double d = std::strtod(m_text.c_str(), &end);
            // Text after the number is ignored, so "12px" gives 12; the fallback is used only when
            // no number can be read at the start.
            return end == m_text.c_str() ? fallback : d;
        }
        case Kind::Bool: return m_text == "true" ? 1 : 0;
        default: return fallback;
    }
}

bool Plist::asBool(bool fallback) const {
    if (m_kind == Kind::Bool) return m_text == "true";
    if (m_kind == Kind::Integer || m_kind == Kind::Real) return asNumber() != 0;
    if (m_kind == Kind::String) return m_text == "true" || m_text == "1";
    return fallback;
}

Vec2 Plist::asVec2() const {
    auto n = numbersIn(m_text);
    return n.size() >= 2 ? Vec2(n[0], n[1]) : Vec2();
}

Size Plist::asSize() const {
    auto n = numbersIn(m_text);
    return n.size() >= 2 ? Size(n[0], n[1]) : Size();
}

Rect Plist::asRect() const {
    // The nesting is flattened: "{{1,2},{3,4}}" gives 1, 2, 3, 4, the origin and then the size.
    auto n = numbersIn(m_text);
    return n.size() >= 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect();
}

}  // namespace blib
