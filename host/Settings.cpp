/*
 * Lays a JSON text over a Settings object that already holds its defaults. The small readers write
 * to their target only when the key is there with the right type, so anything missing or mistyped
 * leaves the earlier value in place. Settings::parse first makes sure that the whole text is an
 * object, then takes it key by key, and current() gives out the one shared instance.
 */
#include "host/Settings.h"

#include <cjson/cJSON.h>

#include <memory>

namespace blib::host {
namespace {

void readString(const cJSON* obj, const char* key, std::string& out) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (cJSON_IsString(v) && v->valuestring) out = v->valuestring;
}

void readBool(const cJSON* obj, const char* key, bool& out) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (cJSON_IsBool(v)) out = cJSON_IsTrue(v);
}

// The range is checked before the cast, because converting a double that does not fit is
// undefined. 4294967295 passes, 4294967296 and -1 do not, and 2.7 is cut to 2.
bool readUint32(const cJSON* v, uint32_t& out) {
    if (!cJSON_IsNumber(v) || v->valuedouble < 0 || v->valuedouble > 4294967295.0) return false;
    out = static_cast<uint32_t>(v->valuedouble);
    return true;
}

}  // namespace

bool Settings::parse(const std::string& text, std::string* error) {
    // The tree is freed on every return, so the strings taken from it are copied into the
    // settings.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_ParseWithLength(text.data(), text.size()),
                                                         cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get())) {
        if (error) *error = "settings: not a JSON object";
        return false;
    }
    const cJSON* r = root.get();
    readString(r, "server_url", serverUrl);
    readString(r, "share_url", shareUrl);
    readString(r, "share_app_key", shareAppKey);
    readString(r, "wechat_app_id", wechatAppId);
    readString(r, "more_games_url", moreGamesUrl);
    readBool(r, "music_enabled", musicEnabled);
    readBool(r, "debug_page", debugPage);
    readBool(r, "stopwatch", stopwatch);
    const cJSON* nt = cJSON_GetObjectItemCaseSensitive(r, "network_type");
    if (cJSON_IsNumber(nt)) networkType = nt->valueint;

    if (const cJSON* s = cJSON_GetObjectItemCaseSensitive(r, "store"); cJSON_IsObject(s)) {
        readString(s, "prefix", store.prefix);
        readString(s, "suffix", store.suffix);
        readUint32(cJSON_GetObjectItemCaseSensitive(s, "digest_seed"), store.digestSeed);
        const cJSON* seeds = cJSON_GetObjectItemCaseSensitive(s, "seeds");
        // The four seeds are taken together or not at all: [1, 2, -1, 4] or a list of three keeps
        // the earlier set.
        if (cJSON_IsArray(seeds) && cJSON_GetArraySize(seeds) == 4) {
            std::array<uint32_t, 4> got{};
            bool ok = true;
            for (int i = 0; i < 4; ++i) ok = ok && readUint32(cJSON_GetArrayItem(seeds, i), got[i]);
            if (ok) store.seeds = got;
        }
    }
    if (const cJSON* m = cJSON_GetObjectItemCaseSensitive(r, "meta"); cJSON_IsObject(m)) {
        // Entries are merged: a name already in `meta` gets the new value, and names absent from
        // the text stay.
        for (const cJSON* item = m->child; item; item = item->next)
            if (cJSON_IsString(item) && item->string) meta[item->string] = item->valuestring;
    }
    return true;
}

Settings& Settings::current() {
    static Settings s;
    return s;
}

}  // namespace blib::host
