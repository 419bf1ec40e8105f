/*
 * Checks the export of a save store to a JSON file and its import into another store. The round
 * trip plays a little, exports, loads the file into a fresh folder, and compares both the raw rows
 * and the decoded progress. The refusal test starts from one valid archive and damages it in one
 * way per case, expecting a reason that names the problem. The last test makes sure that a store
 * held open elsewhere is neither replaced nor altered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/platform/Base64.h"
#include "engine/platform/KeyValueStore.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/SaveArchive.h"
#include "game/progress/SavePayload.h"
#include "game/progress/UserData.h"
#include "host/Settings.h"
#include "tests/progress/TempDataDir.h"

using blib::Bytes;
using blib::KeyValueStore;
using Record = SaveArchive::Record;

namespace {
// Returns the values still enciphered, in the order names() gives, so two stores can be compared
// byte for byte.
std::vector<Record> rowsOf(KeyValueStore& store) {
    std::vector<Record> rows;
    for (const std::string& name : store.names()) {
        rows.push_back({name, {}});
        store.get(name, rows.back().value);
    }
    return rows;
}

// The row is stored under the encoded name, while the cipher takes the plain name and derives its
// keys from it.
Record record(const char* name, const Bytes& payload) {
    return {okname(name), RecordCipher::encode(name, payload.data(), payload.size())};
}

// A player's progress with something in every kind of record.
std::string playedStore() {
    UserData* ud = UserData::create_instance();
    ud->loadAll();
    ud->setCoin(4321);
    ud->setLifeCur(2);
    ud->setItemCnt(UserData::Bomb, 7);
    ud->setStageStars(1, 3);
    ud->setStageStars(12, 1);
    ud->setStageScore(12, 98765);
    ud->setLockStates(1, true);
    ud->addCreditedCoupon("SPRING");
    const std::string dump = ud->dumpJson();
    UserData::destory_instance();
    // UserData goes first and the store after it, so save.db is closed before the caller exports
    // it. The dump is taken before either is gone.
    KeyValueStore::destroyInstance();
    EXPECT_NE(dump.find("\"Coin\":4321"), std::string::npos);
    return dump;
}

std::string readDump() {
    // Closes whatever store the singleton had open, so that loadAll opens save.db in the current
    // data folder.
    KeyValueStore::destroyInstance();
    UserData* ud = UserData::create_instance();
    ud->loadAll();
    std::string dump = ud->dumpJson();
    UserData::destory_instance();
    return dump;
}
}  // namespace

TEST(SaveArchive, ExportThenImportIntoAnEmptyFolderGivesBackEveryRecord) {
    std::string dump, file;
    std::vector<Record> rows;
    // Declared outside the inner scope because the exported file must outlast the folder it was
    // exported from.
    TempDataDir out;
    file = out.path() + "/export.json";
    {
        TempDataDir played;
        dump = playedStore();
        std::string error;
        ASSERT_TRUE(SaveArchive::exportStore(played.path() + "/save.db", file, error)) << error;
        KeyValueStore store(played.path() + "/save.db");
        rows = rowsOf(store);
    }
    TempDataDir fresh;
    std::vector<Record> loaded;
    std::string error;
    ASSERT_TRUE(SaveArchive::load(file, loaded, error)) << error;
    ASSERT_TRUE(SaveArchive::replaceStore(loaded, fresh.path() + "/save.db", error)) << error;
    EXPECT_FALSE(std::filesystem::exists(fresh.path() + "/save.db.import"));
    {
        // Scoped, so this store is closed again before readDump opens the same file.
        KeyValueStore store(fresh.path() + "/save.db");
        EXPECT_EQ(rowsOf(store), rows) << "every row, byte for byte";
    }
    EXPECT_EQ(readDump(), dump);
}

TEST(SaveArchive, RefusesFilesItCannotTakeAndSaysWhy) {
    TempDataDir dir;
    std::vector<Record> good = {record("Coin", {0x39, 0x05, 0, 0}), record(UserData::kStageStarsRecord,
                                                                           SavePayload::packStageMap({{1, 3}}))};
    const std::string valid = SaveArchive::write(good);
    std::vector<Record> out;
    std::string error;
    ASSERT_TRUE(SaveArchive::read(valid, out, error)) << error;
    ASSERT_EQ(out, good);

    // Edits the finished text and leaves the digest as it was, so a changed name or value no
    // longer matches it.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Writes a new archive, digest included, so the reader gets past the digest and reaches the
    // checks on the records themselves.
    auto rewritten = [&](const std::function<void(std::vector<Record>&)>& change) {
        std::vector<Record> records = good;
        change(records);
        return SaveArchive::write(records);
    };
    const std::string coinValue = blib::Base64::encode(good[0].value.data(), good[0].value.size());
    auto& seeds = blib::host::Settings::current().store.seeds;
    const auto keptSeeds = seeds;
    // One changed seed alters one of the four key words, which gives a record as a game with other
    // settings would write it. The seeds are shared by the whole process and are put back at once;
    // the row name does not depend on them.
    seeds[2] ^= 1;
    const Record foreignCoin = record("Coin", {1, 0, 0, 0});
    seeds = keptSeeds;

    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not JSON", "PK\x03\x04 a zip file", "not a blib save export"},
        {"another program's JSON", R"({"format": "notes", "version": 1})", "not a blib save export"},
        {"a newer format", replaced("\"version\":\t1", "\"version\":\t2"), "version 2 of the save format"},
        {"no digest", replaced("\"digest\"", "\"digest_\""), "no \"digest\""},
        {"a value changed", replaced(coinValue, "A" + coinValue.substr(1)), "do not match its digest"},
        {"a record renamed", replaced("\"" + good[0].name + "\"", "\"Zm9v\""), "do not match its digest"},
        {"not Base64", rewritten([](auto&) {}).replace(valid.find(coinValue), 1, "*"), "is not Base64"},
        {"other store settings", rewritten([&](auto& r) { r[0] = foreignCoin; }), "Coin does not decipher"},
        {"a scalar of 3 bytes", rewritten([](auto& r) { r[0] = record("Coin", {1, 2, 3}); }),
         "Coin holds no value of its kind"},
        {"stars that are no map",
         rewritten([](auto& r) { r[1] = record(UserData::kStageStarsRecord, SavePayload::packLocks({true})); }),
         "__StageStars__ holds no value"},
    };
    for (const auto& c : cases) {
        // Cleared so that the reason of the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(SaveArchive::read(c.text, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // For the first case this shows clearing as well, since out still held the records of the
        // valid archive.
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(SaveArchive, ReplacingAStoreARunningGameHasOpenIsRefused) {
    TempDataDir dir;
    const std::string path = dir.path() + "/save.db";
    // Stays open until the end of the test and plays the part of the running game.
    KeyValueStore running(path);
    running.set("kept", Bytes{1});
    std::string error;
    EXPECT_FALSE(SaveArchive::replaceStore({record("Coin", {9, 0, 0, 0})}, path, error));
    EXPECT_NE(error.find("close the game first"), std::string::npos) << error;
    // A refusal must also leave no half-made import file beside the store.
    EXPECT_FALSE(std::filesystem::exists(path + ".import"));
    Bytes value;
    EXPECT_TRUE(running.get("kept", value));
    EXPECT_EQ(running.names(), std::vector<std::string>{"kept"});
}
