#pragma once
#include <functional>
#include <string>

struct cJSON;

// The state of a running game as one JSON object, for scripts, tests and tools. Each subsystem adds its
// key through a provider; keys are never renamed (tools read them).
class Dump final {
public:
    // The provider returns a new cJSON value (ownership passes to the dump), or null for JSON null.
    using Provider = std::function<cJSON*()>;
    static void setProvider(const std::string& key, Provider provider);
    static void removeProvider(const std::string& key);

    // A new object with every key; the caller frees it with cJSON_Delete.
    static cJSON* build();
    static std::string text(bool pretty = false);
    // One provider's value (null when there is none); the caller frees it with cJSON_Delete.
    static cJSON* buildKey(const std::string& key);
};
