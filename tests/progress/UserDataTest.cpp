/*
 * Tests the player's saved progress through a real key-value store in a temporary folder, from the
 * scrambled numbers in memory to the enciphered records. A relaunch is imitated by dropping the
 * UserData instance and loading another from the same store. Tests plant, damage or remove records
 * directly in the store between two such loads, then check both what the getters return and which
 * bytes are stored. The last tests cover the conversion of a map position from the old gate
 * spacing to the present one.
 */
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "engine/platform/KeyValueStore.h"
#include "game/board/StagePointProto.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/SavePayload.h"
#include "game/progress/UserData.h"
#include "host/Settings.h"
#include "tests/progress/TempDataDir.h"

using blib::Bytes;
using blib::KeyValueStore;

namespace {
// Takes two digits at a time, so "0203" gives the bytes 2 and 3; a single digit left at the end is
// dropped.
Bytes hex(const char* text) {
    Bytes out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        out.push_back(uint8_t(std::stoul(std::string(text + i, 2), nullptr, 16)));
    return out;
}

class UserDataTest : public ::testing::Test {
protected:
    // The destructor of this member closes the store. It runs after TearDown(), so the UserData
    // instance is gone before the store it writes to.
    TempDataDir dir;
    KeyValueStore* store() { return KeyValueStore::getInstance(); }
    // Any UserData pointer from before this call is dead afterwards, which is why the tests assign
    // the result to ud again. Only what reached the store comes back, since nothing is saved here
    // first.
    UserData* fresh() {
        UserData::destory_instance();
        UserData* ud = UserData::create_instance();
        ud->loadAll();
        return ud;
    }
    // A record written as the game would, with any payload.
    void putRecord(const char* name, const Bytes& payload) {
        // The name goes in twice: okname() turns it into the storage name, and encode() ties the
        // bytes to it. Both must get the same name or the record will not decipher.
        store()->set(okname(name), RecordCipher::encode(name, payload.data(), payload.size()));
    }
    Bytes stored(const char* name) {
        Bytes b;
        store()->get(okname(name), b);
        return b;
    }
    void TearDown() override { UserData::destory_instance(); }
};
}  // namespace

TEST(MemType, ScramblesUnderItsOwnKey) {
    UserData::Value a, b;
    a.setValue(100);
    b.setValue(100);
    EXPECT_EQ(a.getValue(), 100u);
    EXPECT_EQ(b.getValue(), 100u);
    uint32_t wordsA[2], wordsB[2];
    // The copies below read the object as a key word followed by a stored word, which needs it to
    // be exactly two words long.
    static_assert(sizeof(UserData::Value) == sizeof wordsA);
    std::memcpy(wordsA, &a, sizeof a);
    std::memcpy(wordsB, &b, sizeof b);
    // key then stored; stored = rotl(v, 1) ^ key
    EXPECT_EQ(wordsA[1], (100u << 1) ^ wordsA[0]);
    EXPECT_NE(wordsA[0], wordsB[0]) << "two holders drew the same key";
    // The values probe the rotation: 0x80000000 has only its top bit set, which must wrap round to
    // bit 0 and back, while 100 above has no high bit and so could be checked with a plain shift.
    for (uint32_t v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u}) {
        a.setValue(v);
        EXPECT_EQ(a.getValue(), v);
    }
}

TEST_F(UserDataTest, FirstRunGivesDefaultsAndWritesEveryScalar) {
    // Asking for the instance does not make one; only create_instance() does.
    EXPECT_EQ(UserData::getInstance(), nullptr);
    UserData* ud = fresh();
    EXPECT_EQ(UserData::getInstance(), ud);
    EXPECT_EQ(ud->getLifeCur(), 5u);
    EXPECT_EQ(ud->getLifeMax(), 5u);
    EXPECT_EQ(ud->getCoin(), 100u);
    EXPECT_EQ(ud->getMusic(), 1u);
    EXPECT_EQ(ud->getSound(), 1u);
    EXPECT_EQ(ud->getIsOnClickStage(), 1u);
    EXPECT_EQ(ud->getIsUnlockTheProps(), 1u);
    EXPECT_EQ(ud->getRecoverTime(), 0u);
    EXPECT_EQ(ud->getMaxScore(), 0u);
    EXPECT_EQ(ud->getMusicVolume(), 100u);
    EXPECT_EQ(ud->getSoundVolume(), 100u);
    EXPECT_EQ(ud->getReducedMotion(), 0u);
    EXPECT_EQ(ud->getHighContrast(), 0u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(ud->getLockStates(i));

    // Exactly the scalar records; the structured ones wait for their first change.
    std::set<std::string> names;
    // A set drops duplicates, so two keys with the same storage name would make it smaller than
    // kScalarCount.
    for (size_t i = 0; i < UserData::kScalarCount; ++i)
        names.insert(okname(UserData::keyName(UserData::Key(i))));
    ASSERT_EQ(names.size(), UserData::kScalarCount) << "no two records share a storage name";
    auto kept = store()->names();
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), names);
    for (size_t i = 0; i < UserData::kScalarCount; ++i) {
        const char* name = UserData::keyName(UserData::Key(i));
        // The four payload bytes of a scalar take up 16 once enciphered, whatever the value.
        EXPECT_EQ(stored(name).size(), 16u) << name;
        // A save with no layout record is from before today's map; a new one is written as today's.
        const UserData::Key key = UserData::Key(i);
        const int expected = key == UserData::Key::MapLayout ? 1 : int(UserData::keyDefault(key));
        // The fallback of -1 is none of the expected values, so a missing or unreadable record
        // cannot pass for a default.
        EXPECT_EQ(ud->load_<int>(name, -1), expected) << name;
    }
    UserData::destory_instance();
    EXPECT_EQ(UserData::getInstance(), nullptr);
}

TEST_F(UserDataTest, SettersWriteThroughAndSurviveAReload) {
    // No saveAll() follows the setters, so the values can survive the reload only if each setter
    // stored its own record.
    UserData* ud = fresh();
    ud->setCoin(1234);
    ud->setLastSignTime(20000);
    ud->setStageStars(3, 2);
    ud->setStageScore(3, 9999);
    ud->setLockStates(1, true);
    ud->setMusicVolume(35);
    // Zero must come back as zero and not be taken for a missing value, which would give the
    // default of 100.
    ud->setSoundVolume(0);
    ud = fresh();
    EXPECT_EQ(ud->getCoin(), 1234u);
    EXPECT_EQ(ud->getMusicVolume(), 35u);
    EXPECT_EQ(ud->getSoundVolume(), 0u);
    EXPECT_EQ(ud->getLastSignTime(), 20000u);
    EXPECT_EQ(ud->getStageStars(3), 2u);
    EXPECT_EQ(ud->getStageScore(3), 9999u);
    EXPECT_TRUE(ud->getLockStates(1));
    EXPECT_FALSE(ud->getLockStates(0));
}

TEST_F(UserDataTest, TamperedRecordReadsAsDefaultAndIsRewrittenAtOnce) {
    UserData* ud = fresh();
    ud->setCoin(777);
    Bytes bad = stored("Coin");
    // Flipping bits in the last byte alone is enough to make the whole record unreadable.
    bad.back() ^= 0x5A;
    store()->set(okname("Coin"), bad);

    ud = fresh();
    EXPECT_EQ(ud->getCoin(), 100u);
    Bytes rewritten = stored("Coin");
    // No setter ran since the reload, so the replacement was written by loadAll() itself.
    EXPECT_NE(rewritten, bad);
    EXPECT_EQ(ud->load_<int>("Coin", -1), 100);
}

TEST_F(UserDataTest, RecordCopiedUnderAnotherNameReadsAsAbsent) {
    UserData* ud = fresh();
    ud->setLifeCur(2);
    // The bytes are intact but were enciphered for LifeCur. Were the name not part of the cipher,
    // LifeMax would now read as 2.
    store()->set(okname("LifeMax"), stored("LifeCur"));
    EXPECT_TRUE(ud->load_("LifeMax").empty());
    ud = fresh();
    EXPECT_EQ(ud->getLifeMax(), 5u);
    EXPECT_EQ(ud->getLifeCur(), 2u);
}

TEST_F(UserDataTest, ScalarPayloadOfOtherLengthReadsAsDefault) {
    // These payloads are 1, 3, 5 and 8 bytes long, and a scalar must have exactly four. Read
    // leniently they would all give 1, which is why Coin, with its default of 100, is checked
    // beside Sound.
    for (const char* payload : {"01", "010000", "0100000000", "0100000000000000"}) {
        putRecord("Sound", hex(payload));
        putRecord("Coin", hex(payload));
        UserData* ud = fresh();
        EXPECT_EQ(ud->getSound(), 1u) << payload;
        EXPECT_EQ(ud->getCoin(), 100u) << payload;
    }
    // Four bytes, lowest first: 39 30 00 00 is 0x3039, or 12345.
    putRecord("Coin", hex("39300000"));
    EXPECT_EQ(fresh()->getCoin(), 12345u);
}

TEST_F(UserDataTest, StructuredPayloadBytes) {
    UserData* ud = fresh();
    ud->setStageStars(2, 3);
    ud->setStageStars(1, 1);
    ud->setStageStars(300, 2);
    // The payload is MessagePack: 83 opens a map of three pairs, small numbers take one byte, and
    // cd 01 2c is the 16-bit form of 300. The stages come out in ascending order although 2 was
    // set before 1.
    EXPECT_EQ(ud->load_(UserData::kStageStarsRecord), hex("83"
                                                          "0101"
                                                          "0203"
                                                          "cd012c02"));
    // A score of zero is still an entry: 81 is a map of one pair, 7 to 0.
    ud->setStageScore(7, 0);
    EXPECT_EQ(ud->load_(UserData::kStageScoresRecord), hex("810700"));
    // 93 opens an array of three, c2 is false and c3 is true.
    ud->setLockStates(2, true);
    EXPECT_EQ(ud->load_(UserData::kLockStatesRecord), hex("93c2c2c3"));
    // Clearing sets the flags to false and keeps the array at three entries, whereas cleared stars
    // leave an empty map.
    ud->clearStageStates();
    EXPECT_EQ(ud->load_(UserData::kLockStatesRecord), hex("93c2c2c2"));
    ud->clearStageStars();
    EXPECT_EQ(ud->load_(UserData::kStageStarsRecord), hex("80"));
}

TEST_F(UserDataTest, BadStructuredRecordsAreDiscardedWhole) {
    putRecord(UserData::kStageStarsRecord, hex("82010302a178"));       // {1: 3, 2: "x"}
    putRecord(UserData::kLockStatesRecord, hex("93c305c2"));           // [true, 5, false]
    putRecord(UserData::kStageScoresRecord, hex("830164016502ccc8"));  // {1: 100, 1: 101, 2: 200}
    UserData* ud = fresh();
    // Stage 1 had a valid value of 3, but the text stored for stage 2 spoils the whole record.
    EXPECT_EQ(ud->getStageStars(1), 0u);
    EXPECT_EQ(ud->dumpJson().find("\"stars\":{}") != std::string::npos, true) << ud->dumpJson();
    for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(ud->getLockStates(i));
    // A stage that occurs twice keeps its first value.
    EXPECT_EQ(ud->getStageScore(1), 100u);
    EXPECT_EQ(ud->getStageScore(2), 200u);

    // Five entries, more than the three locks in use: true, false, true, true, true.
    putRecord(UserData::kLockStatesRecord, hex("95c3c2c3c3c3"));
    ud = fresh();
    EXPECT_TRUE(ud->getLockStates(0));
    EXPECT_FALSE(ud->getLockStates(1));
    EXPECT_TRUE(ud->getLockStates(2));
    // Entry 3 is true in the record, yet an index past the third lock reads as false. The extra
    // entries must still stay in the store, as the next check shows.
    EXPECT_FALSE(ud->getLockStates(3));
    EXPECT_EQ(ud->load_(UserData::kLockStatesRecord), hex("95c3c2c3c3c3")) << "loading must not rewrite";
}

TEST_F(UserDataTest, StageEntriesAndItems) {
    UserData* ud = fresh();
    EXPECT_EQ(ud->getStageScore(7), 0u);
    ud->setStageScore(7, 0);
    // The getter returns 0 both for a stage without an entry and for a stored zero; only the dump
    // tells them apart.
    EXPECT_NE(ud->dumpJson().find("\"scores\":{\"7\":0}"), std::string::npos);
    ud->setStageScore(7, 50);
    EXPECT_EQ(ud->getStageScore(7), 50u);

    // The item types run from 0 to 5, so 6 is the first unknown one, and it reads as zero.
    EXPECT_EQ(ud->getItemCnt(UserData::ItemType(6)), 0u);
    ud->setItemCnt(UserData::Bomb, 4);
    EXPECT_EQ(ud->getBombCount(), 4u);
    EXPECT_EQ(ud->getItemCnt(UserData::Bomb), 4u);
    // An unknown item changes nothing but still writes every record, the structured ones included.
    ud->setItemCnt(UserData::ItemType(6), 9);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ud->getItemCnt(UserData::ItemType(i)), i == UserData::Bomb ? 4u : 0u);
    // The count reaches all four structured records although neither stars nor locks were ever set
    // in this test.
    EXPECT_EQ(store()->names().size(), UserData::kScalarCount + 4);
    EXPECT_EQ(fresh()->getBombCount(), 4u);
}

TEST_F(UserDataTest, UnknownSaverNameDoesNothing) {
    UserData* ud = fresh();
    const size_t before = store()->names().size();
    ud->execSaveHandler_("NoSuchKey");
    // A null name must be accepted just like an unknown one.
    ud->execSaveHandler_(nullptr);
    EXPECT_EQ(store()->names().size(), before);
}

TEST_F(UserDataTest, DumpHasEveryScalarAndTheStructuredRecords) {
    UserData* ud = fresh();
    ud->setCoin(42);
    ud->setStageStars(5, 3);
    ud->setLockStates(0, true);
    // The smart pointer owns the parsed tree. The items fetched from it below are borrowed and
    // must not be deleted on their own.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> user(cJSON_Parse(ud->dumpJson().c_str()), cJSON_Delete);
    ASSERT_TRUE(cJSON_IsObject(user.get()));
    for (size_t i = 0; i < UserData::kScalarCount; ++i)
        EXPECT_TRUE(cJSON_IsNumber(
            cJSON_GetObjectItemCaseSensitive(user.get(), UserData::keyName(UserData::Key(i)))));
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(user.get(), "Coin")->valueint, 42);
    // JSON object keys are text, so stage 5 is looked up as "5".
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(user.get(), "stars"), "5")
                  ->valueint,
              3);
    cJSON* locks = cJSON_GetObjectItemCaseSensitive(user.get(), "locks");
    ASSERT_EQ(cJSON_GetArraySize(locks), 3);
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetArrayItem(locks, 0)));
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetArrayItem(locks, 1)));
}

TEST_F(UserDataTest, SaveAllRewritesEveryRecordInOneTransaction) {
    UserData* ud = fresh();
    ud->setStageStars(1, 1);
    // The records are removed behind the back of UserData, whose values in memory stay as they
    // were; saveAll() has to restore the records from those.
    store()->remove(okname("Coin"));
    store()->remove(okname(UserData::kLockStatesRecord));
    ud->saveAll();
    EXPECT_EQ(store()->names().size(), UserData::kScalarCount + 4);
    EXPECT_FALSE(store()->inTransaction());
    EXPECT_EQ(ud->load_<int>("Coin", -1), 100);
}

TEST_F(UserDataTest, RecordsThatAllFailToDecipherAreLeftAloneAndNothingIsSaved) {
    UserData* ud = fresh();
    ud->setCoin(777);
    ud->setStageStars(3, 2);
    // The raw bytes are kept, not the values, so that even the same value enciphered afresh would
    // show up as a change.
    std::map<std::string, Bytes> before;
    for (const std::string& name : store()->names()) store()->get(name, before[name]);

    // Another build's store seeds: the names still match, no record deciphers.
    auto& seeds = blib::host::Settings::current().store.seeds;
    // A copy is needed because seeds refers to the live settings, which the next line alters for
    // the whole process.
    const auto kept = seeds;
    seeds[0] ^= 0x5a5a5a5au;
    ud = fresh();
    EXPECT_TRUE(ud->recordsUnreadable());
    EXPECT_EQ(ud->getCoin(), 100u) << "the game plays on its defaults";
    ud->setCoin(5);
    ud->saveAll();
    std::map<std::string, Bytes> after;
    for (const std::string& name : store()->names()) store()->get(name, after[name]);
    EXPECT_EQ(after, before) << "no default and no later change was written over the records";

    // Without this, everything that runs later in the process would use the altered seeds. With
    // them back, 777 is readable again, while the 5 set in between was never stored.
    seeds = kept;
    ud = fresh();
    EXPECT_FALSE(ud->recordsUnreadable());
    EXPECT_EQ(ud->getCoin(), 777u);
    EXPECT_EQ(ud->getStageStars(3), 2u);
}

TEST_F(UserDataTest, OneDamagedRecordAmongGoodOnesIsStillReplacedByItsDefault) {
    UserData* ud = fresh();
    ud->setCoin(777);
    // Three bytes are too few for any scalar record. The other records still decipher, so this
    // counts as one damaged record and not as a store that cannot be read.
    store()->set(okname("Sound"), Bytes{1, 2, 3});
    ud = fresh();
    EXPECT_FALSE(ud->recordsUnreadable());
    EXPECT_EQ(ud->getCoin(), 777u);
    EXPECT_EQ(ud->load_<int>("Sound", -1), 1);
}

// Before the map held twenty stages per section it had a gate at every twentieth point: a position then
// names the same stage (or the same gate) as a position now only away from the gates.
TEST(MapLayout, AnOldFrontierMovesToTheSameStageOrGate) {
    const uint32_t stages = 100;
    for (uint32_t old = 0; old <= 104; ++old) {
        SCOPED_TRACE(old);
        const uint32_t now = positionFromGateEveryTwentieth(old, stages);
        const bool oldGate = old >= 20 && old % 20 == 0;
        if (oldGate && old < stages) {
            EXPECT_TRUE(isGatePosition(now));
            // Today's gates lie at 20, 41, 62 and 83, each 21 after the last. Old gate 40 becomes
            // 41, and (41 + 1) / 21 gives 2, as does 40 / 20.
            EXPECT_EQ((now + 1) / 21, old / 20) << "the same gate, counted from the bottom";
        } else {
            // An old gate past today's last one leaves the player on the first stage behind it.
            const uint32_t stage = (oldGate ? old + 1 : old) - old / 20 + 1;
            // Positions count from zero and stages from one, and old / 20 gates lie at or below a
            // position. Old 41 is stage 41 - 2 + 1 = 40; old 104 is stage 104 - 5 + 1 = 100; old
            // 100, a gate with no counterpart, counts as 101 and gives stage 97.
            EXPECT_FALSE(isGatePosition(now));
            EXPECT_EQ(stageAtPosition(now), stage);
        }
    }
}

TEST_F(UserDataTest, AnOlderSavesFrontierIsMovedOnceToTodaysMap) {
    struct Case {
        unsigned before, after;
    };
    // Stage 40, the second gate, stage 41, and a player in front of stage 100.
    for (const Case c : {Case{41, 40}, Case{40, 41}, Case{42, 42}, Case{104, 103}, Case{7, 7}}) {
        SCOPED_TRACE(c.before);
        UserData* ud = fresh();
        EXPECT_EQ(ud->getMapLayout(), 1u) << "a new save starts on today's map";
        ud->setCurStageIdx(c.before);
        // If the record stayed, the position would count as one on today's map and would not be
        // moved.
        ASSERT_TRUE(store()->remove(okname("MapLayout")));  // as a save written before the record existed
        ud = fresh();
        EXPECT_EQ(ud->getCurStageIdx(), c.after);
        EXPECT_EQ(ud->getMapLayout(), 1u);
        // A second move would show: 41 became 40, and 40 taken for an old position is the second
        // gate, which would become 41.
        ud = fresh();
        EXPECT_EQ(ud->getCurStageIdx(), c.after) << "moved once, not at every launch";
    }
}
