/*
 * Checks the compilers that turn stage text and JSON config files into packed records. Stage tests
 * build text with level() or from literal lines, parse it with StageSource, and compare the proto
 * or the error message; accepted stages also go through StageFile::pack and readStageProto to show
 * that nothing is lost. Config tests compile JSON under a file stem and unpack the bytes with
 * plain msgpack or readStagePoints. The helpers hold expectations of their own, so a failure can
 * be reported from a helper instead of the test body.
 */
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "tools/stagec/ConfigSource.h"
#include "tools/stagec/StageFile.h"
#include "tools/stagec/StageSource.h"
#include "tests/levels/Pack.h"

#include <gtest/gtest.h>
#include <msgpack.h>

namespace {

// A short-first stage of three rows; `extra` lines are added before the board.
std::string level(const std::string& extra, const std::string& header = "mode rescue\nshots 5\nsend 1 2 ...\n",
                  const std::string& row1 = " S  .  P  .  .  .  .  .  .  .  . ") {
    // The header brings its own mode, shots and send lines because a keyword may be given once
    // only, so a test that changes one must replace the line, not add another. Rows 0 and 2 are
    // short with 10 cells; row1 lies between them and therefore needs 11.
    return "stage 4\n" + header + "stars 10 20 30\nbackground 2\ntop short\n" + extra +
           "board\n"
           "   1  2  3  4  5  1  2  3  4  5   # short row 0\n" +
           row1 + "\n"
           "   .  .  .  .  .  .  .  .  .  .\n"
           "end\n";
}
// A long row with the colour 2 where the default row has P, since targets are accepted in rescue
// stages only.
const char* kNoTarget = " S  .  2  .  .  .  .  .  .  .  . ";

// Returns the message of a parse that has to fail. A parse that succeeds marks the test failed but
// still returns, so the caller's comparison runs as well.
std::string errorOf(const std::string& text) {
    StageSource s;
    std::string error;
    EXPECT_FALSE(s.parse(text, "t.lvl", error));
    return error;
}

// Packs a record and reads it back with the game's own reader. It uses EXPECT because the fatal
// ASSERT macros cannot be used in a function that returns a value.
STAGE_PROTO roundTrip(const STAGE_PROTO& p) {
    const blib::Bytes file = StageFile::pack(p);
    STAGE_PROTO back;
    std::string why;
    EXPECT_TRUE(readStageProto(file.data(), file.size(), back, why)) << why;
    return back;
}

}  // namespace

// A cell is one letter or number, with at most one suffix letter for the buff. Case matters: W is
// 15 and w is 16, while X is 19 and x is refused. Numbers name the same values as letters, so 12
// equals D and 12f is value 12 with buff 5, but 20 lies past the last value. An empty cell cannot
// carry a buff, which is why "0" passes and "0c" fails.
TEST(StageSource, CellCodes) {
    struct Case { const char* token; bool ok; uint32_t value, buff; };
    const Case cases[] = {
        {".", true, 0, 0},   {"1", true, 1, 0},   {"5", true, 5, 0},   {"?", true, 6, 0},   {"P", true, 7, 0},
        {"L", true, 8, 0},   {"G", true, 9, 0},   {"S", true, 10, 0},  {"I", true, 11, 0},  {"D", true, 12, 0},
        {"C", true, 13, 0},  {"F", true, 14, 0},  {"W", true, 15, 0},  {"w", true, 16, 0},  {"U", true, 17, 0},
        {"B", true, 18, 0},  {"X", true, 19, 0},  {"3r", true, 3, 1},  {"2i", true, 2, 2},  {"4c", true, 4, 3},
        {"1h", true, 1, 4},  {"5f", true, 5, 5},  {"Pa", true, 7, 6},  {"12", true, 12, 0}, {"12f", true, 12, 5},
        {"0", true, 0, 0},   {"20", false, 0, 0}, {".r", false, 0, 0}, {"3rr", false, 0, 0}, {"3x", false, 0, 0},
        {"x", false, 0, 0},  {"", false, 0, 0},   {"0c", false, 0, 0},
    };
    for (const Case& c : cases) {
        // 99 is neither a valid value nor a valid buff, so an output left unwritten on success
        // shows up. After a refusal the outputs are not compared.
        uint32_t value = 99, buff = 99;
        EXPECT_EQ(StageSource::parseCell(c.token, value, buff), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.token;
            EXPECT_EQ(buff, c.buff) << c.token;
        }
    }
}

TEST(StageSource, BoardIsWrittenTopRowFirstWithItsStagger) {
    StageSource s;
    std::string error;
    ASSERT_TRUE(s.parse(level("items Cover=0 Line=1\nguide 3\nshuffle yes\n"), "t.lvl", error))
        << error;
    const STAGE_PROTO& p = s.proto();
    EXPECT_EQ(s.number(), 4u);
    // 1 means that the top row is short; the rows then alternate, giving 10, 11 and 10 cells.
    EXPECT_EQ(p.firstRowType, 1u);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].size(), 10u);  // short
    EXPECT_EQ(p.rows[1].size(), 11u);  // long
    // The fields run aux, value, row, column, buff. The S in the first cell of row 1 is value 10
    // at column 0, and the P two cells further is value 7 at column 2.
    EXPECT_EQ(p.rows[1][0], (BLIB_PROTO{0, 10, 1, 0, 0}));
    EXPECT_EQ(p.rows[1][2], (BLIB_PROTO{0, 7, 1, 2, 0}));
    EXPECT_EQ(p.rows[0][9], (BLIB_PROTO{0, 5, 0, 9, 0}));
    EXPECT_EQ(p.mode, MODE_SAVING);
    EXPECT_EQ(p.shuffleColor, 1);
    EXPECT_EQ(p.guide, 3);
    EXPECT_EQ(p.background, 2);
    // Item names are stored as ids, Line as 1 and Cover as 3. The map sorts by id, so the order in
    // the text is lost.
    EXPECT_EQ(p.itemFlags, (std::map<uint32_t, uint8_t>{{1, 1}, {3, 0}}));
}

TEST(StageSource, GoalsAndLauncherQueueDefaults) {
    StageSource s;
    std::string error;
    // A rescue stage's goal defaults to the targets on the board; "..." repeats the queue up to the shots.
    ASSERT_TRUE(s.parse(level("", "mode rescue\nshots 5\nsend 1 2 U ...\n"), "t.lvl", error)) << error;
    EXPECT_EQ(s.proto().goal, 1);
    std::vector<uint32_t> values;
    for (const auto& b : s.proto().sendProtos) values.push_back(b.value);
    // The pattern 1 2 U has three entries and there are five shots, so it starts again and stops
    // after the second 2. U is stored as 17.
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 17, 1, 2}));
    EXPECT_EQ(s.proto().randomSend, 0);

    // A top stage's goal defaults to the breakable bubbles of the top row.
    ASSERT_TRUE(s.parse(level("", "mode top\nshots 3\nsend random\n", kNoTarget), "t.lvl", error)) << error;
    // Only row 0 counts: its ten colours give 10, and the bubbles in row 1 add nothing. The same
    // StageSource parses again here, so nothing of the previous stage's goal or queue may remain.
    EXPECT_EQ(s.proto().goal, 10);
    EXPECT_EQ(s.proto().randomSend, 1);
    // A random queue still gets one entry for each of the 3 shots, with randomSend telling that
    // the order is not an authored one.
    EXPECT_EQ(s.proto().sendProtos.size(), 3u);

    // Unlimited shots are stored as 0 and leave the queue empty. A timed stage has no default
    // goal, so the seconds must be written out.
    ASSERT_TRUE(s.parse(level("goal 60\n", "mode timed\nshots unlimited\n", kNoTarget), "t.lvl", error)) << error;
    EXPECT_EQ(s.proto().shots, 0);
    EXPECT_TRUE(s.proto().sendProtos.empty());
}

TEST(StageSource, AuthoringMistakesAreReportedWithTheirLine) {
    struct Case { std::string text; const char* message; };
    // One full row of 11 cells. Without a top line the first row is long, so this board is valid
    // by itself.
    const std::string board = "board\n1 1 1 1 1 1 1 1 1 1 1\nend\n";
    const std::string head = "stage 1\nmode top\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\n";
    // Each text should hold a single mistake, because parse returns one message and a second
    // mistake could be reported in its place. The expected text is searched for as a part of the
    // message, so entries without the "t.lvl:" prefix leave the line open. "goal 12" fails because
    // the top row holds 11 bubbles, and "Line=1 1=0" because Line is item 1.
    const std::vector<Case> cases = {
        {head + "board\n1 1 1 1 1 1 1 1 1 1\nend\n", "t.lvl:8: row 0 is a long row of 11 cells, not 10"},
        {head + "board\n1 1 1 1 1 1 1 1 1 1 Z\nend\n", "t.lvl:8: unknown cell 'Z'"},
        {head + "board\n1 1 1 1 1 1 1 1 1 1 B\nend\n", "t.lvl:8: 'B' is a launcher bubble"},
        {head + "board\n. . . . . . . . . . .\n1 1 1 1 1 1 1 1 1 1\nend\n", "t.lvl:8: the top row holds no bubble"},
        {head + "board\n1 1 1 1 1 1 1 1 1 1 1\n", "the board has no 'end'"},
        {head + "colour red\n" + board, "t.lvl:7: unknown keyword 'colour'"},
        {head + "shots 3\n" + board, "t.lvl:7: 'shots' is given twice"},
        {"stage 1\nmode top\nshots 3\nsend 1 2\nstars 1 2 3\nbackground 1\n" + board,
         "t.lvl:4: the launcher queue has 2 bubbles for 3 shots"},
        {"stage 1\nmode top\nshots 3\nsend 1 L ...\nstars 1 2 3\nbackground 1\n" + board, "'L' cannot be launched"},
        {"stage 1\nmode top\nshots unlimited\nsend 1\nstars 1 2 3\nbackground 1\n" + board,
         "a stage with unlimited shots has no launcher queue"},
        {"stage 1\nmode top\nshots 2\nstars 1 2 3\nbackground 1\n" + board, "'send' is missing"},
        {"stage 1\nmode top\nshots 2\nsend 1 2\nstars 1 3 2\nbackground 1\n" + board, "ascending"},
        {"stage 1\nmode top\nshots 2\nsend 1 2\nstars 1 2 3\n" + board, "'background' is missing"},
        {"stage 1\nmode sideways\n", "t.lvl:2: mode is rescue, top, timed or down"},
        {"stage 1\nmode top\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\nitems Line=1 1=0\n" + board,
         "item '1' is listed twice"},
        {"stage 1\nmode rescue\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\n" + board, "needs rescue targets"},
        {"stage 1\nmode top\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\nboard\nP 1 1 1 1 1 1 1 1 1 1\nend\n",
         "rescue targets (P) belong to rescue stages"},
        {"stage 1\nmode top\ngoal 12\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\n" + board, "goal must be 1 to 11"},
        {"stage 1\nmode timed\nshots unlimited\nstars 1 2 3\nbackground 1\n" + board, "needs 'goal SECONDS'"},
        {"stage 1\nmode down\nshots 2\nsend 1 2\nstars 1 2 3\nbackground 1\nboard\nS 1 1 1 1 1 1 1 1 1 1\nend\n",
         "won on an empty board"},
        {head + "board\n1 1 1 . 1 1 1 . 1 1 1\nend\n",
         "t.lvl:8: row 0 of a top stage has an empty cell in column 3; put a bubble in every cell of the top row"},
        {"stage 0\n", "stage numbers start at 1"},
        {"stage 1\nshots 256\n", "from 0 to 255"},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
    }
}

TEST(StageFile, PackedRecordsReadBackUnchanged) {
    StageSource s;
    std::string error;
    // Items are given by number here and by name in the board test; both forms are accepted.
    ASSERT_TRUE(s.parse(level("items 1=0 2=1 3=0\nguide 9\n"), "t.lvl", error)) << error;
    EXPECT_EQ(roundTrip(s.proto()), s.proto());

    // Both staggers with both row-count parities, and the aux number the source format never sets.
    for (uint32_t frt : {0u, 1u})
        for (size_t rows : {1u, 2u, 5u}) {
            STAGE_PROTO p;
            p.firstRowType = frt;
            // One bubble a row is enough, since packing keeps the rows it is given and does not
            // demand 10 or 11 cells. The fields change with the row: row 4 gets aux 104, value 5
            // and buff 4, so a lost or swapped row would break the comparison.
            for (uint32_t r = 0; r < rows; ++r) p.rows.push_back({BLIB_PROTO{r + 100, r % 5 + 1, r, 0, r % 7}});
            // Five different numbers, so that two fields exchanged between writer and reader
            // cannot go unnoticed.
            p.sendProtos = {BLIB_PROTO{1, 2, 3, 4, 5}};
            EXPECT_EQ(roundTrip(p), p) << frt << "/" << rows;
        }
}

TEST(StageFile, HeaderAndJson) {
    STAGE_PROTO p;
    p.mode = MODE_TIMING;
    p.rows = {{BLIB_PROTO{0, 3, 0, 0, 2}}};
    p.itemFlags = {{2, 0}};
    p.starScores = {5, 6, 7};
    const blib::Bytes file = StageFile::pack(p);
    ASSERT_GE(file.size(), 12u);
    // Bytes 8 to 11 hold the payload length, lowest byte first, and the payload starts at byte 12.
    // A payload of 300 bytes would read 44, 1, 0, 0. The highest byte is made unsigned before its
    // shift, as a value of 0x80 or more would not fit a signed int.
    const uint32_t len = file[8] | file[9] << 8 | file[10] << 16 | uint32_t(file[11]) << 24;
    EXPECT_EQ(len, file.size() - 12);
    EXPECT_EQ(file[12], 0x9e);  // a fixed array of 14
    // The full text is compared, so key order and spacing count too. The item id appears in quotes
    // because JSON object keys must be strings.
    EXPECT_EQ(StageFile::toJson(p),
              "{\"mode\":2,\"firstRowType\":0,\"rows\":[[{\"aux\":0,\"value\":3,\"row\":0,\"col\":0,\"buff\":2}]],"
              "\"randomSend\":0,\"shuffleColor\":0,\"shots\":0,\"sendProtos\":[],\"starScores\":[5,6,7],\"goal\":0,"
              "\"itemFlags\":{\"2\":0},\"background\":0,\"guide\":0}");
}

namespace {

// The values of each element of a packed config file, by position (keys ignored, as the game reads them).
std::vector<std::vector<std::string>> unpackConfig(const blib::Bytes& bytes) {
    std::vector<std::vector<std::string>> out;
    // The zone owns the memory of the unpacked tree, so the values are copied into strings before
    // it is destroyed.
    msgpack_zone zone;
    msgpack_zone_init(&zone, 2048);
    msgpack_object root;
    size_t off = 0;
    // Success also means that the buffer ends with the root object, because msgpack reports
    // left-over bytes with a different code.
    EXPECT_EQ(msgpack_unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &off, &zone, &root),
              MSGPACK_UNPACK_SUCCESS);
    EXPECT_EQ(root.type, MSGPACK_OBJECT_ARRAY);
    // A failed EXPECT does not leave the function, so the loop tests the type again before it
    // touches the union. A root that is not an array yields an empty list.
    for (uint32_t i = 0; root.type == MSGPACK_OBJECT_ARRAY && i < root.via.array.size; ++i) {
        const msgpack_object& el = root.via.array.ptr[i];
        EXPECT_EQ(el.type, MSGPACK_OBJECT_MAP);
        std::vector<std::string> values;
        for (uint32_t k = 0; el.type == MSGPACK_OBJECT_MAP && k < el.via.map.size; ++k) {
            const msgpack_object& v = el.via.map.ptr[k].val;
            // msgpack strings carry a length and no closing zero, hence the two-argument
            // construction. Other values are read as unsigned integers.
            if (v.type == MSGPACK_OBJECT_STR) values.emplace_back(v.via.str.ptr, v.via.str.size);
            else values.push_back(std::to_string(v.via.u64));
        }
        out.push_back(values);
    }
    msgpack_zone_destroy(&zone);
    return out;
}

// The stem selects which file's rules apply, and the name with ".json" is the one for messages.
// The result keeps the packed order, which may differ from the key order in the JSON.
std::vector<std::vector<std::string>> compileConfig(const std::string& stem, const std::string& json) {
    blib::Bytes bytes;
    std::string error;
    EXPECT_TRUE(ConfigSource::compile(stem, json, stem + ".json", bytes, error)) << error;
    return unpackConfig(bytes);
}

std::string configError(const std::string& stem, const std::string& json) {
    blib::Bytes bytes;
    std::string error;
    EXPECT_FALSE(ConfigSource::compile(stem, json, stem + ".json", bytes, error));
    return error;
}

// Builds a valid waypoint list of the wanted length. What a position holds comes from
// isGatePosition and stageAtPosition, so the list follows the game's layout. y is ten times the
// position, which makes a point recognisable after reading: position 41 has y 410.
std::string points(int count, const std::string& gateExtra = "") {
    std::string j = "[";
    for (int p = 0; p < count; ++p) {
        if (p) j += ",";
        if (isGatePosition(p)) j += "{\"gate\":true,\"x\":320,\"y\":" + std::to_string(p * 10) + ",\"stars\":9,\"coins\":8" + gateExtra + "}";
        else j += "{\"stage\":" + std::to_string(stageAtPosition(p)) + ",\"x\":1,\"y\":" + std::to_string(p * 10) + "}";
    }
    return j + "]";
}

}  // namespace

// Positions count from 0. Positions 0 to 19 hold stages 1 to 20, 20 is a gate, 21 to 40 hold
// stages 21 to 40, 41 is a gate, and 42 holds stage 41.
TEST(ConfigSource, WaypointsFollowTheLayoutRuleAndReadBack) {
    blib::Bytes bytes;
    std::string error;
    ASSERT_TRUE(ConfigSource::compile("waypoints", points(43), "w.json", bytes, error)) << error;
    std::vector<STAGE_POINT_PROTO> read;
    ASSERT_TRUE(readStagePoints(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.size(), 43u);
    // Twenty stages to every section, the first and the second alike.
    EXPECT_EQ(read[19].stageId, 20u);
    // A gate has stage id 0, followed by its position, x, y, stars and coins.
    EXPECT_EQ(read[20], (STAGE_POINT_PROTO{0, 20, 320, 200, 9, 8}));
    EXPECT_EQ(read[21].stageId, 21u);
    EXPECT_EQ(read[40].stageId, 40u);
    EXPECT_EQ(read[41], (STAGE_POINT_PROTO{0, 41, 320, 410, 9, 8}));
    EXPECT_EQ(read[42].stageId, 41u);

    EXPECT_NE(configError("waypoints", "[{\"stage\":1,\"x\":1,\"y\":1},{\"stage\":3,\"x\":1,\"y\":1}]")
                  .find("holds stage 2 by the map's layout, not 3"), std::string::npos);
    EXPECT_NE(configError("waypoints", "[{\"gate\":true,\"x\":1,\"y\":1,\"stars\":1,\"coins\":1}]")
                  .find("only positions 20, 41, 62"), std::string::npos);
    std::string noGate = points(21);
    // The last gate of 21 points is the final entry, and the replacement runs to the end of the
    // text, so it has to supply the closing bracket again.
    noGate.replace(noGate.rfind("{\"gate\""), std::string::npos, "{\"stage\":20,\"x\":1,\"y\":1}]");
    EXPECT_NE(configError("waypoints", noGate).find("positions 20, 41, 62, ... are gates"), std::string::npos);
    // A gate at position 40 would leave the second section nineteen stages.
    std::string oldGate = points(42);
    const size_t at40 = oldGate.find("{\"stage\":40,");
    // Replaces exactly one object. The first closing brace after its start is its own, because a
    // point has no nested objects.
    oldGate.replace(at40, oldGate.find('}', at40) + 1 - at40, "{\"gate\":true,\"x\":1,\"y\":1,\"stars\":1,\"coins\":1}");
    EXPECT_NE(configError("waypoints", oldGate).find("point at position 40"), std::string::npos);
    // 256 is the smallest count above the limit.
    EXPECT_NE(configError("waypoints", points(256)).find("at most 255 points"), std::string::npos);
    EXPECT_NE(configError("waypoints", "[{\"stage\":1,\"x\":-1,\"y\":1}]").find("'x' must be a whole number"),
              std::string::npos);
    EXPECT_NE(configError("waypoints", "[{\"stage\":1,\"x\":1.5,\"y\":1}]").find("'x'"), std::string::npos);
    EXPECT_NE(configError("waypoints", "[{\"stage\":1,\"x\":1,\"y\":1,\"why\":1}]").find("unknown key 'why'"),
              std::string::npos);
}

TEST(ConfigSource, OtherFilesKeepTheirValuesInReadingOrder) {
    std::string props = "[";
    for (int i = 1; i <= 6; ++i)
        props += std::string(i > 1 ? "," : "") + "{\"unlockPrice\":" + std::to_string(i * 100) + ",\"name\":\"n" +
                 std::to_string(i) + "\",\"price\":" + std::to_string(i * 10) + ",\"id\":" + std::to_string(i) + "}";
    props += "]";
    const auto items = compileConfig("props", props);
    ASSERT_EQ(items.size(), 6u);
    // The JSON above writes the unlock price first and the id last, yet the packed entry starts
    // with the id. Entry 3 gives 3, 30, n3 and 300.
    EXPECT_EQ(items[2], (std::vector<std::string>{"3", "30", "n3", "300"}));  // id, price, (text), unlock price

    const auto days = compileConfig(
        "sign", "[{\"day\":1,\"count\":100,\"reward\":\"Coin\"},{\"day\":2,\"count\":1,\"reward\":\"Line\"},"
                "{\"day\":3,\"count\":2,\"reward\":3},{\"day\":4,\"count\":1,\"reward\":\"Ultra\"},"
                "{\"day\":5,\"count\":1,\"reward\":\"Bomb\"},{\"day\":6,\"count\":1,\"reward\":\"Through\"},"
                "{\"day\":7,\"count\":500,\"reward\":\"Coin\",\"extra\":[{\"count\":2,\"reward\":\"Board\"},"
                "{\"count\":3,\"reward\":\"Cover\"}]}]");
    // A reward may be written as a name or as its id, as day 3 does with 3.
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[0], (std::vector<std::string>{"1", "100", "8"}));  // day, count, reward id
    // The main reward comes first, then each extra as a count and a reward id: 2 of Board, which
    // is 2, and 3 of Cover, which is 3.
    EXPECT_EQ(days[6], (std::vector<std::string>{"7", "500", "8", "2", "2", "3", "3"}));

    // The content is packed before the title, whatever order the JSON uses.
    EXPECT_EQ(compileConfig("share", "[{\"title\":\"T\",\"content\":\"C\"}]"),
              (std::vector<std::vector<std::string>>{{"C", "T"}}));
    EXPECT_EQ(compileConfig("Cdkey", "[{\"text\":\"Enter\"}]"), (std::vector<std::vector<std::string>>{{"Enter"}}));
}

TEST(ConfigSource, MistakesInTheOtherFiles) {
    struct Case { const char* stem; const char* json; const char* message; };
    // The sign entry with reward 8 is valid apart from its extra list, which is refused outside
    // day 7 even when empty.
    const Case list[] = {
        {"props", "[{\"id\":1,\"price\":1,\"name\":\"a\",\"unlockPrice\":1}]", "lists the six items"},
        {"props", "[{\"id\":2,\"price\":1,\"name\":\"a\",\"unlockPrice\":1}]", "ids 1 to 6"},
        {"sign", "[{\"day\":1,\"count\":1,\"reward\":\"Life\"}]", "lives are not a sign-in reward"},
        {"sign", "[{\"day\":1,\"count\":1,\"reward\":\"Gold\"}]", "unknown reward 'Gold'"},
        {"sign", "[{\"day\":1,\"count\":1,\"reward\":8,\"extra\":[]}]", "only day 7"},
        {"share", "[]", "at least one entry"},
        {"share", "[{\"content\":\"c\"}]", "'title' must be a non-empty string"},
        {"Cdkey", "{\"text\":\"x\"}", "must be an array"},
        {"Cdkey", "[{\"text\":\"x\"", "not valid JSON"},
        {"levels", "[]", "not a known data file"},
    };
    for (const Case& c : list)
        EXPECT_NE(configError(c.stem, c.json).find(c.message), std::string::npos) << c.stem << " " << c.json;
}
