/*
 * Registers four providers that turn game state into JSON on request. The lambdas capture nothing
 * and fetch the state on each call, so registering does not need the singletons to exist yet.
 * Calling the function again just replaces the same four entries.
 */
#include "game/app/DumpKeys.h"

#include <cjson/cJSON.h>

#include "game/app/Dump.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/ui/Pages.h"
#include "host/AnalyticsLog.h"

void registerGameDumpKeys() {
    Dump::setProvider("user", []() -> cJSON* {
        UserData* data = UserData::getInstance();
        // Without an instance the key stays in the dump as JSON null.
        if (!data) return nullptr;
        cJSON* user = cJSON_CreateObject();
        data->dumpJson(user);
        return user;
    });
    Dump::setProvider("pages", []() -> cJSON* {
        Pages* pages = Pages::getInstance();
        if (!pages) return nullptr;
        cJSON* p = cJSON_CreateObject();
        cJSON* open = cJSON_AddArrayToObject(p, "open");
        // Tags are written as their numeric enum values, so renumbering the enum changes the
        // output.
        for (PAGE_TAG tag : pages->openTags()) cJSON_AddItemToArray(open, cJSON_CreateNumber(tag));
        cJSON* reg = cJSON_AddArrayToObject(p, "registered");
        for (PAGE_TAG tag : pages->registeredTags()) cJSON_AddItemToArray(reg, cJSON_CreateNumber(tag));
        cJSON_AddNumberToObject(p, "loading", Pages::loadingCount);
        return p;
    });
    Dump::setProvider("net", [] {
        cJSON* n = cJSON_CreateObject();
        cJSON_AddNumberToObject(n, "type", Net::_netType.load());
        cJSON_AddNumberToObject(n, "sent", Net::sentCount());
        cJSON_AddStringToObject(n, "server_url", Net::serverUrl().c_str());
        return n;
    });
    Dump::setProvider("analytics", [] {
        cJSON* list = cJSON_CreateArray();
        // Each line is parsed into a real JSON value; one that fails to parse is skipped, so three
        // lines with one malformed give two entries.
        for (const std::string& line : blib::host::AnalyticsLog::recent())
            if (cJSON* event = cJSON_Parse(line.c_str())) cJSON_AddItemToArray(list, event);
        return list;
    });
}
