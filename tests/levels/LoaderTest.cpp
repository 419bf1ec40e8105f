/*
 * Packs small value trees into stage and map files, changes chosen parts of them and checks what
 * the readers make of the result. The StageFile cases hand bytes in memory to readStageProto,
 * while the LaunchLoaders cases write files to a folder and let the Stage loaders find them
 * through the search path of FileUtils. Those loaders fill the globals s_pointProtos and
 * s_stageProtos, and the points must be loaded first because the stage table follows their order.
 * The fixture empties both tables and drops the FileUtils instance after each case, so that no
 * case sees another's data.
 */
#include "engine/platform/FileUtils.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "tests/levels/Pack.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using V = MsgValue;

namespace {

bool read(const std::vector<uint8_t>& file, STAGE_PROTO& out, std::string& why) {
    return readStageProto(file.data(), file.size(), out, why);
}

// Uses EXPECT because ASSERT needs a function that returns void. After a refusal the caller
// therefore goes on with a default record, and its own checks fail as well.
STAGE_PROTO readSound(const MsgValue& root) {
    STAGE_PROTO p;
    std::string why;
    EXPECT_TRUE(read(stageFile(packed(root)), p, why)) << why;
    return p;
}

// The order of the pairs matters, not the key names: the loader takes the first five values as
// stage, x, y, stars and coins. Stage 0 makes the point a gate.
MsgValue point(uint64_t stage, uint64_t x, uint64_t y, uint64_t stars = 0, uint64_t coins = 0) {
    return V::map({V::str("s"), stage, V::str("x"), x, V::str("y"), y, V::str("n"), stars, V::str("c"), coins});
}

// A resource folder of its own for the launch loaders, searched through the engine's file utilities.
class LaunchLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps cases apart when they run at the same
        // time. It is emptied first, because a stage file left by an earlier run would spoil a
        // case that needs that file to be missing.
        dir = fs::path(BLIB_BINARY_DIR) / "test-tmp" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        blib::FileUtils::getInstance()->setSearchPaths({dir.string()});
    }
    void TearDown() override {
        blib::FileUtils::destroyInstance();
        s_pointProtos.clear();
        s_stageProtos.clear();
    }
    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A failed ASSERT here leaves only this helper; the calling test still goes on.
        ASSERT_TRUE(blib::FileUtils::writeDataToFile(bytes, (dir / name).string()));
    }
    // A stage file whose goal tells which file it came from.
    void putStage(uint32_t number) {
        MsgValue root = sampleRoot();
        // Element 12 is the goal, so stage 9 carries goal 90. The root has no element for a stage
        // number, which is why the goal has to serve as the mark.
        root.items[12] = V(number * 10);
        put(std::to_string(number) + ".stage", stageFile(packed(root)));
    }
    fs::path dir;
};

}  // namespace

TEST(StageFile, RowsCountFromTheBottomAndKeepTheirOwnRowNumber) {
    STAGE_PROTO p = readSound(sampleRoot());
    ASSERT_EQ(p.rows.size(), 3u);
    // N = 3: file row 0 (bottom) is grid row 2, file row 2 is grid row 0.
    EXPECT_EQ(p.rows[2], (std::vector<BLIB_PROTO>{{0, 3, 2, 0, 0}}));
    // The file record gives the column before the row, BLIB_PROTO the row before the column. The
    // grid row is N - 1 - file row, here 3 - 1 - 1 = 1, so both bubbles of file row 1 stay in row
    // 1.
    EXPECT_EQ(p.rows[1], (std::vector<BLIB_PROTO>{{0, 4, 1, 0, 0}, {0, 5, 1, 1, 3}}));
    EXPECT_EQ(p.rows[0], (std::vector<BLIB_PROTO>{{9, 1, 0, 0, 0}}));

    // A record's own row decides, not the array it stands in: a bottom-row bubble listed in the top array.
    MsgValue root = sampleRoot();
    root.items[9].items[2].items.push_back(bubble(0, 2, 1, 0, 0));
    p = readSound(root);
    // File row 0 becomes grid row 3 - 1 - 0 = 2. The arrays are read from the bottom up, so the
    // bubble listed in the top array is appended after the one already there.
    EXPECT_EQ(p.rows[2].back(), (BLIB_PROTO{0, 2, 2, 1, 0}));
    EXPECT_EQ(p.rows[0].size(), 1u);
}

TEST(StageFile, RowsGrowToTheHighestRowUsed) {
    MsgValue root = sampleRoot();
    // The bubble stands in the third array but names file row 1, which becomes grid row 3 - 1 - 1
    // = 1. The board gets one row more than the highest grid row in use, whatever N says: empty
    // rows below the last bubble are dropped, while empty rows above it stay so that an index is
    // still a row number.
    root.items[9] = V::arr({V::arr(), V::arr(), V::arr({bubble(0, 1, 0, 1, 0)})});
    STAGE_PROTO p = readSound(root);
    ASSERT_EQ(p.rows.size(), 2u);  // bottom-based row 1 of 3 is grid row 1; rows 0 and 1 exist
    EXPECT_TRUE(p.rows[0].empty());
    EXPECT_EQ(p.rows[1].size(), 1u);
}

TEST(StageFile, StaggerOfTheTopRowFollowsTheRowCountsParity) {
    struct Case { uint64_t bottomStagger, parity; uint32_t firstRowType; };
    // With an odd row count, the top and bottom rows are an even number of steps apart and share
    // their stagger; with an even count it flips. So 0 with 13 gives 0, and 0 with 12 gives 1.
    // Only element 3 is changed while N stays 3, which shows that the parity comes from element 3
    // and not from N. A count of 0 is even.
    for (Case c : {Case{0, 12, 1}, Case{0, 13, 0}, Case{1, 12, 0}, Case{1, 13, 1}, Case{0, 0, 1}}) {
        MsgValue root = sampleRoot();
        root.items[1] = V(c.bottomStagger);
        root.items[3] = V(c.parity);
        EXPECT_EQ(readSound(root).firstRowType, c.firstRowType) << c.bottomStagger << "/" << c.parity;
    }
}

TEST(StageFile, FieldsGoWhereTheLayoutSays) {
    STAGE_PROTO p = readSound(sampleRoot());
    EXPECT_EQ(p.mode, MODE_TOPING);
    EXPECT_EQ(p.shots, 25);
    EXPECT_EQ(p.randomSend, 0);
    EXPECT_EQ(p.shuffleColor, 1);
    EXPECT_EQ(p.starScores, (std::vector<uint32_t>{1000, 2000, 3000}));
    EXPECT_EQ(p.background, 2);
    EXPECT_EQ(p.guide, 4);
    EXPECT_EQ(p.goal, 11);
    EXPECT_EQ(p.itemFlags, (std::map<uint32_t, uint8_t>{{1, 0}, {3, 1}}));
    // Launcher definitions keep the file's row number as it stands.
    MsgValue root = sampleRoot();
    // File row 7 stays 7 and is neither turned over as N - 1 - row nor held against N, which is 3
    // here. A board bubble with that row would be refused.
    root.items[8] = V::arr({bubble(0, 17, 4, 7, 0)});
    EXPECT_EQ(readSound(root).sendProtos, (std::vector<BLIB_PROTO>{{0, 17, 7, 4, 0}}));
}

TEST(StageFile, FirstItemFlagOfAKeyWins) {
    MsgValue root = sampleRoot();
    // A repeated key is no error: the first pair sets key 3 to 1, and the later 0 is dropped.
    root.items[13] = V::arr({V::arr({V(3), V(1)}), V::arr({V(3), V(0)})});
    EXPECT_EQ(readSound(root).itemFlags, (std::map<uint32_t, uint8_t>{{3, 1}}));
}

TEST(StageFile, NumbersAreReadUnsignedAndNarrowed) {
    MsgValue root = sampleRoot();
    // Numbers too large for their field are not refused; they lose their high bits. 300 - 256
    // leaves 44 shots, and 70000 - 65536 leaves a goal of 4464.
    root.items[4] = V(300);         // shots, 8 bits
    root.items[12] = V(70000);      // goal, 16 bits
    // The low 32 bits are 2, a known mode, so the check for known modes must look at the narrowed
    // number. The same holds for the bubble value below, which narrows to 1.
    root.items[0] = V(0x100000002ull);  // mode, 32 bits
    root.items[9].items[0].items[0].items[1] = V(0x100000001ull);  // a value, 32 bits
    STAGE_PROTO p = readSound(root);
    EXPECT_EQ(p.shots, 44);
    EXPECT_EQ(p.goal, 4464);
    EXPECT_EQ(p.mode, MODE_TIMING);
    EXPECT_EQ(p.rows[2][0].value, 1u);
}

TEST(StageFile, BytesAfterThePayloadAreNotRead) {
    std::vector<uint8_t> file = stageFile(packed(sampleRoot()));
    // 0xc1 is the one byte MessagePack never uses, so reading past the stated length would fail
    // the parse. A second value inside the stated length is refused, as a damaged case below
    // shows.
    file.insert(file.end(), {0xc1, 0xc1, 0xc1});
    STAGE_PROTO p;
    std::string why;
    EXPECT_TRUE(read(file, p, why)) << why;
}

// Every way a file can be damaged: refused with a reason, the record untouched.
TEST(StageFile, DamagedFilesAreRefusedWithoutTouchingTheRecord) {
    // Replaces one top-level element of a fresh sound root, so each file built this way has a
    // single fault.
    auto with = [](int element, MsgValue v) {
        MsgValue root = sampleRoot();
        root.items[element] = std::move(v);
        return stageFile(packed(root));
    };
    const std::vector<uint8_t> sound = stageFile(packed(sampleRoot()));
    const std::vector<uint8_t> payload = packed(sampleRoot());
    MsgValue thirteen = sampleRoot();
    thirteen.items.pop_back();
    MsgValue shortRecord = sampleRoot();
    shortRecord.items[9].items[1].items[0] = V::arr({V(0), V(1), V(0), V(1)});
    MsgValue stringValue = sampleRoot();
    stringValue.items[9].items[0].items[0].items[1] = V::str("red");
    MsgValue rowNotArray = sampleRoot();
    rowNotArray.items[9].items[1] = V(5);
    // With N = 3 the file rows are 0 to 2, so 3 is the first one outside. For the huge row below,
    // N - 1 - row in 32 bits would wrap round to 3, so the row has to be compared with N before it
    // is subtracted.
    MsgValue rowN = sampleRoot();
    rowN.items[9].items[0].items[0].items[3] = V(3);
    MsgValue hugeRow = sampleRoot();
    hugeRow.items[9].items[0].items[0].items[3] = V(0xffffffffull);

    // Boards the level cannot hold: a row wider than its grid row, codes outside the known sets.
    auto cell = [](uint64_t value, uint64_t buff) { return bubble(0, value, 0, 2, buff); };
    // These cells carry file row 2, the top one. The sample's stagger 0 and odd row count make
    // grid row 0 a long row, so twelve cells are too many for it. Eleven are too many only once
    // the stagger is 1 and the row is short.
    auto topRow = [&](std::vector<MsgValue> cells) {
        MsgValue root = sampleRoot();
        root.items[9].items[2] = V::arr(std::move(cells));
        return stageFile(packed(root));
    };
    std::vector<MsgValue> twelve(12, cell(1, 0)), eleven(11, cell(1, 0));
    MsgValue shortTop = sampleRoot();  // stagger 1 at the bottom with an odd row count: row 0 is short
    shortTop.items[1] = V(1);
    shortTop.items[9].items[2] = V::arr(eleven);
    MsgValue rowIntoTop = sampleRoot();  // eleven records of the top row listed in the bottom array
    // Their own row number sends all eleven to grid row 0, which also gets the sample's top bubble
    // and so reaches 12. The width has to be counted per grid row over all the arrays.
    for (int k = 0; k < 11; ++k) rowIntoTop.items[9].items[0].items.push_back(cell(2, 0));
    MsgValue noBubble = sampleRoot();
    noBubble.items[9] = V::arr({V::arr({bubble(0, 0, 0, 0, 0)}), V::arr(), V::arr()});
    MsgValue manyRows = sampleRoot();
    manyRows.items[2] = V(256);
    manyRows.items[9] = V::arr(std::vector<MsgValue>(256, V::arr()));
    // The bubble in file row 0 lands in grid row 255, so the board really grows to 256 rows.
    // Without it the file would be refused as a board with no bubble, and the row limit would go
    // untested.
    manyRows.items[9].items[0].items.push_back(bubble(0, 1, 0, 0, 0));

    struct Case { const char* name; std::vector<uint8_t> file; };
    // The header is 12 bytes, 8 free ones and a 4-byte length, so 11 bytes cut it short. The
    // MessagePack cases claim counts with almost no bytes behind them: the array says 2^32 - 1
    // elements and one byte follows, so a reader that set aside room by the claimed count would
    // ask for gigabytes.
    const std::vector<Case> cases = {
        {"a long row of 12 cells", topRow(twelve)},
        {"a short row of 11 cells", stageFile(packed(shortTop))},
        {"a row filled past its width from another array", stageFile(packed(rowIntoTop))},
        {"value code 4294967288", topRow({cell(0xfffffff8ull, 0)})},
        {"value code 20", topRow({cell(20, 0)})},
        {"a launcher item's bubble on the board", topRow({cell(19, 0)})},
        {"buff code 7", topRow({cell(1, 7)})},
        {"buff code 2^32 - 1", topRow({cell(1, 0xffffffffull)})},
        {"a board without a bubble", stageFile(packed(noBubble))},
        {"256 rows", stageFile(packed(manyRows))},
        {"an empty launcher bubble", with(8, V::arr({bubble(0, 0, 0, 0, 0)}))},
        {"a rescue target in the launcher", with(8, V::arr({bubble(0, 7, 0, 0, 0)}))},
        {"launcher value code 20", with(8, V::arr({bubble(0, 20, 0, 0, 0)}))},
        {"launcher buff code 9", with(8, V::arr({bubble(0, 1, 0, 0, 9)}))},
        {"256 launcher bubbles", with(8, V::arr(std::vector<MsgValue>(256, bubble(0, 1, 0, 0, 0))))},
        {"mode 4", with(0, V(4))},
        {"mode 2^32 - 1", with(0, V::neg(-1))},
        {"stagger 2", with(1, V(2))},
        {"empty file", {}},
        {"header cut short", std::vector<uint8_t>(sound.begin(), sound.begin() + 11)},
        {"payload shorter than its length", stageFile(payload, int64_t(payload.size()) + 1)},
        {"length field of 4 GB", stageFile(payload, 0xffffffffll)},
        {"length cuts the value", stageFile(payload, int64_t(payload.size()) - 3)},
        {"zero length", stageFile(payload, 0)},
        {"never-used byte 0xc1", stageFile({0xc1})},
        {"array claiming 2^32 - 1 elements", stageFile({0xdd, 0xff, 0xff, 0xff, 0xff, 0x00})},
        {"map claiming 2^28 entries", stageFile({0xdf, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02})},
        {"string running past the end", stageFile({0xdb, 0x00, 0x01, 0x00, 0x00, 'a'})},
        {"two values in the payload", [&] { auto p = payload; p.push_back(0x01); return stageFile(p); }()},
        {"root is a map", stageFile(packed(V::map({V(1), V(2)})))},
        {"root is a number", stageFile(packed(V(14)))},
        {"root of 13 elements", stageFile(packed(thirteen))},
        {"fewer row arrays than N", with(2, V(4))},
        {"row count N of 2^40", with(2, V(1ull << 40))},
        {"a row number of N", stageFile(packed(rowN))},
        {"a row number of 2^32 - 1", stageFile(packed(hugeRow))},
        {"rows not an array", with(9, V(3))},
        {"a row not an array", stageFile(packed(rowNotArray))},
        {"a bubble record of 4 numbers", stageFile(packed(shortRecord))},
        {"a bubble value that is a string", stageFile(packed(stringValue))},
        {"stars not an array", with(7, V::map({V(1), V(2)}))},
        {"a star score that is a float", with(7, V::arr({V(1), V::real(2.5)}))},
        {"send queue not an array", with(8, V::nil())},
        {"a send bubble that is a number", with(8, V::arr({V(1)}))},
        {"item flags not an array", with(13, V(0))},
        {"an item flag pair of one number", with(13, V::arr({V::arr({V(1)})}))},
        {"an item flag that is nil", with(13, V::arr({V::arr({V(1), V::nil()})}))},
        {"mode is nil", with(0, V::nil())},
        {"shots is a string", with(4, V::str("25"))},
        {"goal is a float", with(12, V::real(1))},
    };
    for (const auto& c : cases) {
        STAGE_PROTO p;
        // Values other than the defaults, so that a reader that clears the record before it fails
        // is caught too, not just one that leaves it half filled.
        p.id = 5;
        p.goal = 77;
        const STAGE_PROTO before = p;
        std::string why;
        EXPECT_FALSE(read(c.file, p, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(p, before) << c.name;
    }
}

TEST_F(LaunchLoaders, GatesAreSkippedAndStagesAreNumberedInMapOrder) {
    // The third point is a gate. It takes no entry in the stage table, so stages 5, 9 and 2 become
    // entries 1, 2 and 3.
    put("waypoints.cfg", packed(V::arr({point(5, 1, 2), point(9, 3, 4), point(0, 5, 6, 30, 900), point(2, 7, 8)})));
    for (uint32_t n : {5u, 9u, 2u}) putStage(n);
    Stage::loadAllStagePoints();
    Stage::loadAllStageProto();

    // Three stages and the empty record at index 0, which lets a stage's id serve as its index.
    ASSERT_EQ(s_stageProtos.size(), 4u);
    EXPECT_EQ(s_stageProtos[0], STAGE_PROTO{});
    // Entry k is the k-th stage point, whatever number its file carries.
    const uint16_t goals[] = {0, 50, 90, 20};
    for (uint16_t k = 1; k < 4; ++k) {
        EXPECT_EQ(s_stageProtos[k].id, k);
        EXPECT_EQ(s_stageProtos[k].goal, goals[k]);
    }
}

TEST_F(LaunchLoaders, MapPointsKeepTheirValuesAndPositions) {
    put("waypoints.cfg",
        packed(V::arr({point(1, 100, 200, 7, 8), point(2, 300, 400), point(0, 320, 1790, 40, 1200), point(3, 0, 0)})));
    Stage::loadAllStagePoints();
    Stage::loadAllStagePoints();  // a second reading replaces the list
    // The second number is the position in the list, counted from 0 with gates included. The gate
    // is at 2 and stage 3 at 3, unlike the stage table, where gates are skipped.
    const std::vector<STAGE_POINT_PROTO> expected = {
        {1, 0, 100, 200, 7, 8}, {2, 1, 300, 400, 0, 0}, {0, 2, 320, 1790, 40, 1200}, {3, 3, 0, 0, 0, 0}};
    EXPECT_EQ(s_pointProtos, expected);
}

TEST_F(LaunchLoaders, ADamagedOrMissingStageFileLeavesAnEmptyRecordInItsPlace) {
    put("waypoints.cfg", packed(V::arr({point(1, 0, 0), point(2, 0, 0), point(3, 0, 0)})));
    putStage(1);
    // The header and length are sound and only the payload cannot be read. Stage 3 gets no file at
    // all, so both kinds of failure are covered.
    put("2.stage", stageFile({0xc1}));
    ::testing::internal::CaptureStderr();
    Stage::loadAllStagePoints();
    Stage::loadAllStageProto();
    const std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(s_stageProtos.size(), 4u);
    EXPECT_EQ(s_stageProtos[1].goal, 10);
    // A failed stage keeps its id and its place; leaving it out would move each later stage down
    // by one.
    STAGE_PROTO empty2, empty3;
    empty2.id = 2;
    empty3.id = 3;
    EXPECT_EQ(s_stageProtos[2], empty2);
    EXPECT_EQ(s_stageProtos[3], empty3);
    EXPECT_NE(err.find("2.stage: "), std::string::npos) << err;
    EXPECT_NE(err.find("3.stage: missing"), std::string::npos) << err;
    // One line for each failed stage, and none for stage 1, which loads.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(LaunchLoaders, ADamagedMapLeavesNoPoints) {
    std::vector<MsgValue> many;
    // Stage numbers start at 1 so that no point is a gate, which leaves the number of points as
    // the only thing wrong.
    for (int i = 0; i < 256; ++i) many.push_back(point(i + 1, 0, 0));
    // In the case of the negative value, a sound point comes first: one bad element empties the
    // whole list, not just its own place. An entry with no bytes stands for a file that is absent.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"not an array", packed(V::map({V(1), point(1, 0, 0)}))},
        {"an element that is an array", packed(V::arr({V::arr({V(1), V(2), V(3), V(4), V(5)})}))},
        {"a map of four entries", packed(V::arr({V::map({V(1), V(1), V(2), V(2), V(3), V(3), V(4), V(4)})}))},
        {"a negative value", packed(V::arr({point(1, 0, 0), V::map({V(1), V(2), V(2), V::neg(-5), V(3), V(3),
                                                                   V(4), V(4), V(5), V(5)})}))},
        {"a float value", packed(V::arr({V::map({V(1), V(2), V(2), V::real(1), V(3), V(3), V(4), V(4), V(5), V(5)})}))},
        {"a string value", packed(V::arr({V::map({V(1), V::str("1"), V(2), V(2), V(3), V(3), V(4), V(4), V(5), V(5)})}))},
        {"256 points", packed(V::arr(many))},
        {"truncated", [] { auto b = packed(V::arr({point(1, 2, 3)})); b.pop_back(); return b; }()},
        {"missing", {}},
    };
    for (const auto& [name, bytes] : cases) {
        // Starts with one point in the list, so that an empty list afterwards shows the loader
        // cleared it.
        s_pointProtos = {STAGE_POINT_PROTO{}};
        // The case before has left its file in the folder, so it must be removed for this one to
        // be missing.
        if (bytes.empty()) fs::remove(dir / "waypoints.cfg");
        else put("waypoints.cfg", bytes);
        ::testing::internal::CaptureStderr();
        Stage::loadAllStagePoints();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s_pointProtos.empty()) << name;
        EXPECT_NE(err.find("waypoints.cfg: "), std::string::npos) << name;
    }
    // The stage table then holds only the empty record.
    Stage::loadAllStageProto();
    EXPECT_EQ(s_stageProtos.size(), 1u);
}

TEST_F(LaunchLoaders, MapPointsAcceptAnyKeysAndExtraEntries) {
    // Values are taken by position: the first five are 4, 10, 20, 0 and 0, whatever their keys
    // are. The sixth entry is ignored although its value is a string, while a map with only four
    // entries is refused above.
    put("waypoints.cfg", packed(V::arr({V::map({V::nil(), V(4), V::real(1), V(10), V::str(""), V(20), V(7), V(0),
                                                V(8), V(0), V::str("note"), V::str("more")})})));
    Stage::loadAllStagePoints();
    EXPECT_EQ(s_pointProtos, (std::vector<STAGE_POINT_PROTO>{{4, 0, 10, 20, 0, 0}}));
}
