#pragma once
#include <string>
#include <vector>

namespace blib::host {

// Where the desktop analytics back end keeps what was sent: appended to "analytics.jsonl" in the writable
// folder, and the last 50 events in memory for the dump.
class AnalyticsLog final {
public:
    static constexpr size_t kRecent = 50;
    // One event as a JSON object text; appended to the file (failures ignored) and to the recent list.
    static void record(const std::string& jsonLine);
    static const std::vector<std::string>& recent();
    static void clearRecent();
};

}  // namespace blib::host
