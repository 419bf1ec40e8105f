/*
 * Runs the backup rotation against real store files in a temporary folder. Each case writes
 * through a KeyValueStore on save.db, rotates, and then opens the listed copies as stores of their
 * own, so a copy counts only if its value can be read back. One case keeps the writer open through
 * five rotations; the other ruins the save after one good rotation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/KeyValueStore.h"
#include "game/progress/SaveBackups.h"
#include "tests/progress/TempDataDir.h"

using blib::Bytes;
using blib::KeyValueStore;

TEST(SaveBackups, KeepTheNewestCopiesWithWhatIsStillInTheWriteAheadLog) {
    TempDataDir dir;
    std::string error;
    ASSERT_TRUE(SaveBackups::rotate(dir.path(), error)) << "no save yet is nothing to back up";
    EXPECT_TRUE(SaveBackups::list(dir.path()).empty());
    {
        // A game that is still running: its commits sit in the WAL, not yet in save.db.
        KeyValueStore running(dir.path() + "/save.db");
        for (uint8_t launch = 1; launch <= 5; ++launch) {
            running.set("launch", Bytes{launch});
            ASSERT_TRUE(SaveBackups::rotate(dir.path(), error)) << error;
        }
        ASSERT_TRUE(std::filesystem::exists(dir.path() + "/save.db-wal"));
    }
    const auto backups = SaveBackups::list(dir.path());
    ASSERT_EQ(backups.size(), size_t(SaveBackups::kKept));
    for (size_t i = 0; i < backups.size(); ++i) {
        KeyValueStore copy(backups[i]);
        Bytes value;
        ASSERT_TRUE(copy.get("launch", value)) << backups[i];
        // Newest first: the launches stored 1 to 5, so copy 0 must hold 5, copy 1 must hold 4, and
        // so on down.
        EXPECT_EQ(value, Bytes{uint8_t(5 - i)}) << backups[i];
    }
    EXPECT_FALSE(std::filesystem::exists(SaveBackups::path(dir.path(), SaveBackups::kKept + 1)));
}

TEST(SaveBackups, ADamagedSaveCostsNoBackup) {
    TempDataDir dir;
    { KeyValueStore(dir.path() + "/save.db").set("good", Bytes{1}); }
    std::string error;
    ASSERT_TRUE(SaveBackups::rotate(dir.path(), error)) << error;
    // The whole file is replaced, so the value read back below can only come from the earlier
    // backup.
    std::ofstream(dir.path() + "/save.db", std::ios::trunc) << std::string(4096, 'x');
    EXPECT_FALSE(SaveBackups::rotate(dir.path(), error));
    EXPECT_FALSE(error.empty());
    const auto backups = SaveBackups::list(dir.path());
    ASSERT_EQ(backups.size(), 1u);
    KeyValueStore copy(backups[0]);
    Bytes value;
    EXPECT_TRUE(copy.get("good", value)) << "the last good backup is still there";
    EXPECT_FALSE(std::filesystem::exists(SaveBackups::path(dir.path(), 0)));
}
