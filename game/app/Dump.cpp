/*
 * Builds a JSON snapshot of the running game from fixed engine values plus one value per
 * registered provider. Providers sit in one shared map and run only when a dump is asked for, so
 * values are read at that moment. The full build walks the whole map, the text form prints and
 * frees that tree, and a single-key request runs just one provider.
 */
#include "game/app/Dump.h"

#include <cjson/cJSON.h>

#include <map>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"

namespace {
// Created on first use, so registration works even from another file's static initializer.
std::map<std::string, Dump::Provider>& providers() {
    static std::map<std::string, Dump::Provider> p;
    return p;
}

std::string sceneName(const blib::Scene* s) { return s->getSceneName().empty() ? "scene" : s->getSceneName(); }

cJSON* engineScene() {
    auto* director = blib::Director::getInstance();
    cJSON* scene = cJSON_CreateObject();
    cJSON* stack = cJSON_AddArrayToObject(scene, "stack");
    for (const blib::Scene* s : director->getSceneStack())
        cJSON_AddItemToArray(stack, cJSON_CreateString(sceneName(s).c_str()));
    if (const blib::Scene* running = director->getRunningScene())
        cJSON_AddStringToObject(scene, "running", sceneName(running).c_str());
    else
        cJSON_AddNullToObject(scene, "running");
    return scene;
}
}  // namespace

void Dump::setProvider(const std::string& key, Provider provider) { providers()[key] = std::move(provider); }
void Dump::removeProvider(const std::string& key) { providers().erase(key); }

cJSON* Dump::build() {
    auto* director = blib::Director::getInstance();
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "frame", static_cast<double>(director->getTotalFrames()));
    cJSON_AddNumberToObject(root, "time", director->getGameTime());
    cJSON_AddNumberToObject(root, "clock", blib::Clock::deviceTime());
    cJSON* design = cJSON_AddObjectToObject(root, "design");
    cJSON_AddNumberToObject(design, "width", director->getWinSize().width);
    cJSON_AddNumberToObject(design, "height", director->getWinSize().height);
    cJSON_AddItemToObject(root, "scene", engineScene());
    // The map sorts by key: "net" comes before "pages" whatever the registration order. A provider
    // must not remove its own key while running, as that would invalidate this iterator.
    for (auto& [key, provider] : providers()) {
        cJSON* value = provider ? provider() : nullptr;
        cJSON_AddItemToObject(root, key.c_str(), value ? value : cJSON_CreateNull());
    }
    return root;
}

cJSON* Dump::buildKey(const std::string& key) {
    auto it = providers().find(key);
    // Only registered keys are found here: "frame" or "scene" gives JSON null unless a provider
    // has that name.
    cJSON* value = it != providers().end() && it->second ? it->second() : nullptr;
    return value ? value : cJSON_CreateNull();
}

std::string Dump::text(bool pretty) {
    cJSON* root = build();
    char* s = pretty ? cJSON_Print(root) : cJSON_PrintUnformatted(root);
    // Printing returns null when allocation fails; the text is then an empty object.
    std::string out = s ? s : "{}";
    cJSON_free(s);
    cJSON_Delete(root);
    return out;
}
