#pragma once
#include <string>
#include <vector>

// The rolling backups of save.db, taken at each launch before the game opens it: backups/save.1.db is the
// newest, save.<kKept>.db the oldest; each launch drops the oldest and moves the others one along. Each is
// a consistent copy (see StoreCopy), readable by the game as a save.db of its own.
class SaveBackups final {
public:
    static constexpr int kKept = 3;
    static constexpr const char* kFolder = "backups";

    // Backs up `dataDir`/save.db, if there is one. False, with the reason, when no copy could be made;
    // the backups there already are then left as they were.
    static bool rotate(const std::string& dataDir, std::string& error);
    // The backups that exist, newest first.
    static std::vector<std::string> list(const std::string& dataDir);
    static std::string path(const std::string& dataDir, int n);
};
