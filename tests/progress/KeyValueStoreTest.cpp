#include <gtest/gtest.h>

#include "engine/platform/KeyValueStore.h"
#include "tests/progress/TempDataDir.h"

using blib::Bytes;
using blib::KeyValueStore;

TEST(KeyValueStore, UpsertsBinaryValuesAndGroupsTransactions) {
    TempDataDir dir;
    KeyValueStore* kv = KeyValueStore::getInstance();
    ASSERT_TRUE(kv->isOpen());
    EXPECT_EQ(kv->path(), dir.path() + "/save.db");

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

    KeyValueStore::destroyInstance();
    kv = KeyValueStore::getInstance();
    ASSERT_TRUE(kv->get("b", out));
    EXPECT_EQ(out, binary);
    EXPECT_EQ(kv->names(), (std::vector<std::string>{"a", "b", "empty"}));
    EXPECT_TRUE(kv->remove("a"));
    EXPECT_FALSE(kv->get("a", out));
}

TEST(KeyValueStore, AStoreThatCannotOpenReadsEmptyAndDropsWrites) {
    KeyValueStore kv("/nonexistent-dir/blib/save.db");
    EXPECT_FALSE(kv.isOpen());
    Bytes out;
    EXPECT_FALSE(kv.set("a", Bytes{1}));
    EXPECT_FALSE(kv.get("a", out));
    kv.beginTransaction();
    kv.commitTransaction();
    EXPECT_TRUE(kv.names().empty());
}
