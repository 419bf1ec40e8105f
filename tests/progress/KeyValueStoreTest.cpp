/*
 * Exercises the key-value store kept in save.db: plain reads and writes, nested transactions, and
 * the three ways opening can go wrong. A path that cannot be opened gives a store that holds
 * nothing, a damaged file is moved aside and replaced, and a file or folder without write
 * permission gives a store that only reads. Destroying the singleton and asking for it again is
 * how the tests reopen the file, which shows what really reached the disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/KeyValueStore.h"
#include "tests/progress/TempDataDir.h"

using blib::Bytes;
using blib::KeyValueStore;

TEST(KeyValueStore, UpsertsBinaryValuesAndGroupsTransactions) {
    TempDataDir dir;
    KeyValueStore* kv = KeyValueStore::getInstance();
    ASSERT_TRUE(kv->isOpen());
    EXPECT_EQ(kv->path(), dir.path() + "/save.db");

    // Zero bytes at the start and in the middle would cut the value short if it were handled as a
    // C string.
    const Bytes binary{0x00, 0xFF, 0x00, 0x7F};
    EXPECT_TRUE(kv->set("a", binary));
    EXPECT_TRUE(kv->set("a", Bytes{1}));
    EXPECT_TRUE(kv->set("empty", Bytes{}));  // a NOT NULL column takes an empty value
    Bytes out;
    ASSERT_TRUE(kv->get("a", out));
    EXPECT_EQ(out, Bytes{1});
    EXPECT_TRUE(kv->get("empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(kv->get("missing", out));

    kv->beginTransaction();
    kv->beginTransaction();
    kv->set("b", binary);
    kv->commitTransaction();
    EXPECT_TRUE(kv->inTransaction()) << "the inner commit joins the outer transaction";
    kv->commitTransaction();
    EXPECT_FALSE(kv->inTransaction());

    // Reopening proves that the outer commit wrote "b" to the file, and not just to the open
    // connection.
    KeyValueStore::destroyInstance();
    kv = KeyValueStore::getInstance();
    ASSERT_TRUE(kv->get("b", out));
    EXPECT_EQ(out, binary);
    EXPECT_EQ(kv->names(), (std::vector<std::string>{"a", "b", "empty"}));
    EXPECT_TRUE(kv->remove("a"));
    EXPECT_FALSE(kv->get("a", out));
}

TEST(KeyValueStore, AStoreThatCannotOpenReadsEmptyAndDropsWrites) {
    // The parent folder does not exist, so the file cannot be created. Each call must still return
    // normally, the transaction pair included.
    KeyValueStore kv("/nonexistent-dir/blib/save.db");
    EXPECT_FALSE(kv.isOpen());
    Bytes out;
    EXPECT_FALSE(kv.set("a", Bytes{1}));
    EXPECT_FALSE(kv.get("a", out));
    kv.beginTransaction();
    kv.commitTransaction();
    EXPECT_TRUE(kv.names().empty());
}

namespace {
void writeFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed and flushed when the statement ends, so the bytes can be
    // read right after.
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators copy raw bytes; formatted reading would skip whitespace.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// A real store of many pages, folded back into one file and cut to `keep` bytes.
std::string truncatedStore(const std::string& dir, size_t keep) {
    {
        // The inner scope closes the store before its file is read. 400 values of 100 bytes make
        // at least 40000 bytes, well above the 12388 the caller keeps, so the cut does lose data.
        KeyValueStore kv(dir + "/whole.db");
        kv.beginTransaction();
        for (int i = 0; i < 400; ++i) kv.set("record" + std::to_string(i), Bytes(100, uint8_t(i)));
        kv.commitTransaction();
    }
    return readFile(dir + "/whole.db").substr(0, keep);
}
}  // namespace

TEST(KeyValueStore, ADamagedFileIsKeptAsideNamedWithTheTimeAndAFreshStoreStarts) {
    TempDataDir dir;
    std::string noise(4096, '\0');
    // Computed noise rather than random numbers, so each run tests the same bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", noise},
        {"a store cut short", truncatedStore(dir.path(), 3 * 4096 + 100)},
        {"a text file", "not a database\n"},
    };
    for (const auto& c : cases) {
        KeyValueStore::destroyInstance();
        // Each case starts from an empty folder. This also removes whole.db, left there by
        // truncatedStore, and the files of the case before.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
        writeFile(dir.path() + "/save.db", c.bytes);
        KeyValueStore* kv = KeyValueStore::getInstance();
        EXPECT_EQ(kv->state(), KeyValueStore::State::Replaced) << c.what;
        ASSERT_FALSE(kv->movedTo().empty()) << c.what;
        EXPECT_NE(kv->movedTo().find("save.db.damaged-"), std::string::npos) << c.what;
        EXPECT_EQ(readFile(kv->movedTo()), c.bytes) << c.what << ": the damaged file is kept as it was";
        EXPECT_TRUE(kv->names().empty()) << c.what;
        EXPECT_TRUE(kv->set("a", Bytes{1})) << c.what;
        // Opened a second time, the fresh store must report Ok: Replaced describes only the
        // opening that moved the damaged file.
        KeyValueStore::destroyInstance();
        Bytes out;
        EXPECT_TRUE(KeyValueStore::getInstance()->get("a", out)) << c.what << ": the fresh store keeps its writes";
        EXPECT_EQ(KeyValueStore::getInstance()->state(), KeyValueStore::State::Ok) << c.what;
    }
}

TEST(KeyValueStore, AStoreThatCannotBeWrittenIsReadAsItIs) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the permissions say";
    TempDataDir dir;
    KeyValueStore::getInstance()->set("a", Bytes{7});
    KeyValueStore::destroyInstance();
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        // In the second case save.db itself stays writable and only its folder loses write
        // permission; that too must give ReadOnly.
        std::string path;
    } cases[] = {{"a read-only file", dir.path() + "/save.db"}, {"a read-only folder", dir.path()}};
    for (const auto& c : cases) {
        const auto perms = fs::status(c.path).permissions();
        fs::permissions(c.path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        {
            // The checks in this scope are EXPECT and not ASSERT, so after a failure the
            // permissions are still restored. The scope also closes the store before that happens.
            KeyValueStore kv(dir.path() + "/save.db");
            EXPECT_EQ(kv.state(), KeyValueStore::State::ReadOnly) << c.what;
            Bytes out;
            EXPECT_TRUE(kv.get("a", out)) << c.what;
            EXPECT_EQ(out, Bytes{7}) << c.what;
            EXPECT_FALSE(kv.set("b", Bytes{1})) << c.what;
        }
        fs::permissions(c.path, perms);
    }
}
