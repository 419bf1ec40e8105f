/*
 * Turns the JSON source of a known data file into MessagePack bytes, an array with one map per
 * record. The file's stem selects a function that walks the parsed tree, checks each element
 * through a shared Checker and appends records; only when the whole file has passed are the
 * records packed. Checks stop at the first failure, whose message goes back to the caller. The
 * order in which a function lists a record's fields is part of the output format, so changing it
 * changes what the game reads.
 */
#include "tools/stagec/ConfigSource.h"

#include "game/board/StagePointProto.h"

#include <cjson/cJSON.h>
#include <msgpack.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kMapWidth = 640;  // the map art's width in map units

// A value of one packed map entry; the game reads entries by position, the keys are for people.
struct Value {
    // Selects which of the two members below is packed; the other keeps its empty default.
    bool isText = false;
    uint64_t number = 0;
    std::string text;
};
using Entry = std::pair<std::string, Value>;
using Record = std::vector<Entry>;

Value num(uint64_t v) { return Value{false, v, {}}; }
Value str(std::string s) { return Value{true, 0, std::move(s)}; }

// MessagePack writes a container's count ahead of its contents, so each size given here must match
// exactly what the loops pack after it. An empty list still gives a valid, empty array.
blib::Bytes packRecords(const std::vector<Record>& records) {
    msgpack_sbuffer buf;
    msgpack_sbuffer_init(&buf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buf, msgpack_sbuffer_write);
    msgpack_pack_array(&pk, records.size());
    for (const auto& rec : records) {
        msgpack_pack_map(&pk, rec.size());
        for (const auto& [key, v] : rec) {
            msgpack_pack_str_with_body(&pk, key.data(), key.size());
            if (v.isText) msgpack_pack_str_with_body(&pk, v.text.data(), v.text.size());
            else msgpack_pack_uint64(&pk, v.number);
        }
    }
    // Copies the bytes out first, because destroying the buffer frees them.
    blib::Bytes out(buf.data, buf.data + buf.size);
    msgpack_sbuffer_destroy(&buf);
    return out;
}

// Carries the file's name and the first error through all checks of one compile. The checks return
// false after recording a message, so callers can chain them with && and || and stop at the first
// problem.
struct Checker {
    std::string name;
    std::string error;

    bool fail(const std::string& where, const std::string& msg) {
        // The first message wins: a later, more general failure cannot overwrite the precise one
        // that caused it.
        if (error.empty()) error = name + ": " + where + ": " + msg;
        return false;
    }
    // A required non-negative integer field of `obj`, at most `max`.
    bool number(const cJSON* obj, const char* key, const std::string& where, uint64_t max, uint64_t& out) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
        // A missing key yields null, which is not a number either, so absent and wrongly typed
        // fields get the same message.
        if (!cJSON_IsNumber(v)) return fail(where, std::string("'") + key + "' must be a number");
        const double d = v->valuedouble;
        // cJSON holds numbers as doubles. Comparing with floor refuses fractions, as 2.5 differs
        // from 2, and the range is tested before the cast because converting an out-of-range
        // double to an integer is undefined. The largest limit used in these checks, 0xffffffff,
        // is exact in a double.
        if (d < 0 || d != std::floor(d) || d > double(max))
            return fail(where, std::string("'") + key + "' must be a whole number from 0 to " + std::to_string(max));
        out = uint64_t(d);
        return true;
    }
    bool optionalNumber(const cJSON* obj, const char* key, const std::string& where, uint64_t max, uint64_t& out) {
        return !cJSON_GetObjectItemCaseSensitive(obj, key) || number(obj, key, where, max, out);
    }
    bool text(const cJSON* obj, const char* key, const std::string& where, std::string& out) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
        // The type is tested first, so the string is only dereferenced when there is one.
        if (!cJSON_IsString(v) || !*v->valuestring) return fail(where, std::string("'") + key + "' must be a non-empty string");
        out = v->valuestring;
        return true;
    }
    // Every key of `obj` must be one of `known`: a misspelt key would otherwise be silently dropped.
    bool onlyKeys(const cJSON* obj, std::initializer_list<std::string_view> known, const std::string& where) {
        for (const cJSON* it = obj->child; it; it = it->next) {
            bool ok = false;
            for (auto k : known) ok = ok || k == it->string;
            if (!ok) return fail(where, std::string("unknown key '") + it->string + "'");
        }
        return true;
    }
    // A reward: an item name, "Coin", or the id itself (1..6 items, 7 lives, 8 coins).
    bool reward(const cJSON* obj, const char* key, const std::string& where, uint64_t& out) {
        // The order is the id scheme: a name's index plus one is its id, so "Line" gives 1 and
        // "Coin" gives 8. Inserting a name in the middle would shift every id after it.
        static const char* names[] = {"Line", "Board", "Cover", "Ultra", "Bomb", "Through", "Life", "Coin"};
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
        if (cJSON_IsString(v)) {
            for (uint64_t k = 0; k < 8; ++k)
                if (std::string_view(v->valuestring) == names[k]) {
                    out = k + 1;
                    return true;
                }
            return fail(where, std::string("unknown reward '") + v->valuestring + "'");
        }
        // number() accepts 0 to 8, so 0 gets past it and is refused by the second test with a
        // message of its own.
        return number(obj, key, where, 8, out) && (out >= 1 || fail(where, "reward ids start at 1"));
    }
};

// Turns a zero-based index into the count a person would use: at("day", 0) is "day 1".
std::string at(const char* what, int i) { return std::string(what) + " " + std::to_string(i + 1); }

// Calls fn with each element and its zero-based index, and stops at the first false. fn must have
// recorded an error before it returns false. An empty array succeeds, so callers that need entries
// check the count afterwards.
bool forEach(Checker& c, const cJSON* root, const char* what, const std::function<bool(const cJSON*, int)>& fn) {
    if (!cJSON_IsArray(root)) return c.fail("root", "must be an array");
    int i = 0;
    for (const cJSON* el = root->child; el; el = el->next, ++i) {
        if (!cJSON_IsObject(el)) return c.fail(at(what, i), "must be an object");
        if (!fn(el, i)) return false;
    }
    return true;
}

// Stage numbers follow from positions (twenty stages, then a gate, stages numbered along the map). The home
// map and the level end compute with this rule, so the file must keep it.
bool waypoints(Checker& c, const cJSON* root, std::vector<Record>& out) {
    return forEach(c, root, "point", [&](const cJSON* el, int p) {
        // Uses the raw zero-based position, unlike at(), so that it agrees with the gate positions
        // 20, 41 and 62 named in the messages.
        const std::string where = "point at position " + std::to_string(p);
        uint64_t stage = 0, x = 0, y = 0, stars = 0, coins = 0;
        // Only a literal true makes a gate; a missing key counts as a stage.
        const bool gate = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(el, "gate"));
        if (!c.onlyKeys(el, {"stage", "gate", "x", "y", "stars", "coins"}, where)) return false;
        if (!c.number(el, "x", where, kMapWidth, x) || !c.number(el, "y", where, 1u << 20, y)) return false;
        const bool gatePosition = isGatePosition(uint32_t(p));
        // The flag adds no information but must agree with the position, which catches a point
        // inserted or removed by mistake: everything behind it moves, and the next gate is no
        // longer where it has to be.
        if (gate != gatePosition)
            return c.fail(where, gatePosition ? "positions 20, 41, 62, ... are gates" : "only positions 20, 41, 62, ... are gates");
        if (gate) {
            if (cJSON_GetObjectItemCaseSensitive(el, "stage")) return c.fail(where, "a gate has no stage number");
            if (!c.number(el, "stars", where, 0xffffffffu, stars) || !c.number(el, "coins", where, 0xffffffffu, coins))
                return false;
        } else {
            if (cJSON_GetObjectItemCaseSensitive(el, "stars") || cJSON_GetObjectItemCaseSensitive(el, "coins"))
                return c.fail(where, "only gates have stars and coins");
            // The number in the file is likewise only compared with the one its position implies.
            const uint64_t expected = stageAtPosition(uint32_t(p));
            if (!c.number(el, "stage", where, 0xffffffffu, stage)) return false;
            if (stage != expected)
                return c.fail(where, "holds stage " + std::to_string(expected) + " by the map's layout, not " +
                                         std::to_string(stage));
        }
        // Positions start at 0, so position kMaxMapPoints would already be one point too many.
        if (size_t(p) >= kMaxMapPoints) return c.fail(where, "the map holds at most 255 points");
        // Gates and stages write the same five fields, so each keeps its position. A gate has
        // stageId 0, and a stage has 0 for needStars and unlockCoin.
        out.push_back({{"stageId", num(stage)}, {"x", num(x)}, {"y", num(y)}, {"needStars", num(stars)},
                       {"unlockCoin", num(coins)}});
        return true;
    });
}

bool props(Checker& c, const cJSON* root, std::vector<Record>& out) {
    bool ok = forEach(c, root, "item", [&](const cJSON* el, int i) {
        const std::string where = at("item", i);
        uint64_t id = 0, price = 0, unlock = 0;
        std::string name;
        if (!c.onlyKeys(el, {"id", "price", "name", "unlockPrice"}, where) || !c.number(el, "id", where, 6, id) ||
            !c.number(el, "price", where, 0xffffffffu, price) || !c.text(el, "name", where, name) ||
            !c.number(el, "unlockPrice", where, 0xffffffffu, unlock))
            return false;
        // Together with the limit of 6 on ids, this rules out gaps, duplicates and a seventh item,
        // which would need id 7.
        if (id != uint64_t(i) + 1) return c.fail(where, "items are listed in order, ids 1 to 6");
        out.push_back({{"id", num(id)}, {"price", num(price)}, {"name", str(name)}, {"unlockPrice", num(unlock)}});
        return true;
    });
    // Too many items have failed above, so the count can only be short here. `ok` is tested first
    // to keep the earlier error.
    return ok && (out.size() == 6 || c.fail("root", "lists the six items"));
}

bool sign(Checker& c, const cJSON* root, std::vector<Record>& out) {
    bool ok = forEach(c, root, "day", [&](const cJSON* el, int i) {
        const std::string where = at("day", i);
        uint64_t day = 0, count = 0, id = 0;
        if (!c.onlyKeys(el, {"day", "count", "reward", "extra"}, where) || !c.number(el, "day", where, 7, day) ||
            !c.number(el, "count", where, 0xffffffffu, count) || !c.reward(el, "reward", where, id))
            return false;
        // As with the items, an eighth day cannot pass, because it would need day 8 and the field
        // stops at 7.
        if (day != uint64_t(i) + 1) return c.fail(where, "days are listed in order, 1 to 7");
        // The shared reward check accepts 7, or "Life", so it has to be excluded here and again
        // for the extras.
        if (id == 7) return c.fail(where, "lives are not a sign-in reward");
        Record rec = {{"day", num(day)}, {"count", num(count)}, {"reward", num(id)}};
        const cJSON* extra = cJSON_GetObjectItemCaseSensitive(el, "extra");
        // Compares two conditions, so it fails both ways: extras on day 3 are refused, and so is
        // day 7 without them.
        if ((extra != nullptr) != (day == 7)) return c.fail(where, "day 7, and only day 7, has two 'extra' rewards");
        if (extra) {
            if (!cJSON_IsArray(extra) || cJSON_GetArraySize(extra) != 2) return c.fail(where, "'extra' lists two rewards");
            for (int k = 0; k < 2; ++k) {
                const cJSON* e = cJSON_GetArrayItem(extra, k);
                const std::string w = where + " extra " + std::to_string(k + 1);
                uint64_t n = 0, eid = 0;
                // Testing for an object records no error, while the other checks do. An empty
                // error therefore shows that the object test failed, and the message is added only
                // then.
                if (!cJSON_IsObject(e) || !c.onlyKeys(e, {"count", "reward"}, w) ||
                    !c.number(e, "count", w, 0xffffffffu, n) || !c.reward(e, "reward", w, eid))
                    return c.error.empty() ? c.fail(w, "must be an object") : false;
                if (eid == 7) return c.fail(w, "lives are not a sign-in reward");
                // The extras follow the three common fields as count and reward pairs, so day 7
                // has seven entries and the other days have three.
                rec.push_back({"extraCount" + std::to_string(k + 1), num(n)});
                rec.push_back({"extraReward" + std::to_string(k + 1), num(eid)});
            }
        }
        out.push_back(std::move(rec));
        return true;
    });
    return ok && (out.size() == 7 || c.fail("root", "lists the seven days"));
}

bool share(Checker& c, const cJSON* root, std::vector<Record>& out) {
    bool ok = forEach(c, root, "entry", [&](const cJSON* el, int i) {
        const std::string where = at("entry", i);
        std::string content, title;
        if (!c.onlyKeys(el, {"content", "title"}, where) || !c.text(el, "content", where, content) ||
            !c.text(el, "title", where, title))
            return false;
        out.push_back({{"content", str(content)}, {"title", str(title)}});
        return true;
    });
    // forEach accepts an empty array, so the demand for at least one entry is made here.
    return ok && (!out.empty() || c.fail("root", "needs at least one entry"));
}

bool cdkey(Checker& c, const cJSON* root, std::vector<Record>& out) {
    bool ok = forEach(c, root, "entry", [&](const cJSON* el, int i) {
        const std::string where = at("entry", i);
        std::string text;
        if (!c.onlyKeys(el, {"text"}, where) || !c.text(el, "text", where, text)) return false;
        out.push_back({{"text", str(text)}});
        return true;
    });
    return ok && (!out.empty() || c.fail("root", "needs at least one entry"));
}

using Compiler = bool (*)(Checker&, const cJSON*, std::vector<Record>&);

// The one list of supported files, used by both isKnown and compile, so a new kind needs adding
// only here and in compile's message. Stems are case-sensitive: "Cdkey" matches and "cdkey" does
// not.
Compiler compilerFor(const std::string& stem) {
    if (stem == "waypoints") return waypoints;
    if (stem == "props") return props;
    if (stem == "sign") return sign;
    if (stem == "share") return share;
    if (stem == "Cdkey") return cdkey;
    return nullptr;
}

}  // namespace

bool ConfigSource::isKnown(const std::string& stem) { return compilerFor(stem) != nullptr; }

// `stem` picks the rules, while `name` serves only for messages. On failure `error` is set and
// `out` is left as it was.
bool ConfigSource::compile(const std::string& stem, const std::string& text, const std::string& name,
                           blib::Bytes& out, std::string& error) {
    Compiler fn = compilerFor(stem);
    if (!fn) {
        error = name + ": not a known data file (waypoints, props, sign, share, Cdkey)";
        return false;
    }
    // The smart pointer frees the tree on every return path. The records hold their own copies of
    // the strings and do not point into it.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.c_str()), cJSON_Delete);
    if (!root) {
        error = name + ": not valid JSON";
        return false;
    }
    Checker c{name, {}};
    std::vector<Record> records;
    if (!fn(c, root.get(), records)) {
        error = c.error;
        return false;
    }
    out = packRecords(records);
    return true;
}
