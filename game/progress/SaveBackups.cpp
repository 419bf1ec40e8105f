/*
 * Keeps a short series of numbered copies of the save database in a subfolder of the data
 * directory. Rotation copies the save into slot 0, deletes slot kKept and moves the remaining
 * slots up by one. Slot 0 is thus only a staging name, and listing starts at slot 1.
 */
#include "game/progress/SaveBackups.h"

#include <filesystem>

#include "engine/platform/KeyValueStore.h"
#include "engine/platform/StoreCopy.h"

namespace fs = std::filesystem;

std::string SaveBackups::path(const std::string& dataDir, int n) {
    return (fs::path(dataDir) / kFolder / ("save." + std::to_string(n) + ".db")).string();
}

bool SaveBackups::rotate(const std::string& dataDir, std::string& error) {
    const fs::path save = fs::path(dataDir) / blib::KeyValueStore::kFileName;
    std::error_code ec;
    // A first launch has no save yet, which counts as success.
    if (!fs::is_regular_file(save, ec)) return true;
    fs::create_directories(fs::path(dataDir) / kFolder, ec);
    // The copy is made first, so that a failed one does not cost the oldest backup.
    const std::string fresh = path(dataDir, 0);
    if (!blib::StoreCopy::copy(save.string(), fresh, error)) return false;
    fs::remove(path(dataDir, kKept), ec);
    // Runs from the highest slot down so that each target name is already vacated: with kKept at
    // 3, 2 becomes 3, 1 becomes 2 and 0 becomes 1.
    for (int n = kKept - 1; n >= 0; --n)
        if (fs::exists(path(dataDir, n), ec)) fs::rename(path(dataDir, n), path(dataDir, n + 1), ec);
    if (ec) {
        error = "cannot rename the backups in " + (fs::path(dataDir) / kFolder).string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::vector<std::string> SaveBackups::list(const std::string& dataDir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (int n = 1; n <= kKept; ++n)
        if (fs::is_regular_file(path(dataDir, n), ec)) out.push_back(path(dataDir, n));
    return out;
}
