// The levels and map that ship: their sources, the files the build made of them, and what the game reads.
#include "engine/platform/FileUtils.h"
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "tools/stagec/StageFile.h"
#include "tools/stagec/StageSource.h"
#include "tests/levels/Pack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kResources = fs::path(BLIB_BINARY_DIR) / "Resources";

// Keys each record by the number written in the source, not by its file name, and reports two
// sources that claim the same number. The map keeps the stages in rising order, which the test of
// new things relies on.
std::map<uint32_t, STAGE_PROTO> shippedSources() {
    std::map<uint32_t, STAGE_PROTO> out;
    for (const auto& entry : fs::directory_iterator(fs::path(BLIB_SOURCE_DIR) / "levels")) {
        if (entry.path().extension() != ".lvl") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        StageSource s;
        std::string error;
        EXPECT_TRUE(s.parse(text.str(), entry.path().string(), error)) << error;
        EXPECT_TRUE(out.emplace(s.number(), s.proto()).second) << entry.path();
    }
    return out;
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// popen hands back one stream only, so errors go to a file and `out` can be compared exactly. The
// arguments reach the shell as they are, so callers must quote their paths.
ToolRun stagec(const std::string& args) {
    // CTest runs each case in a process of its own, side by side: one file per process.
    const fs::path errFile = fs::path(BLIB_BINARY_DIR) / "test-tmp" / ("stagec-" + std::to_string(::getpid()) + ".err");
    fs::create_directories(errFile.parent_path());
    const std::string cmd = "'" + (fs::path(BLIB_BINARY_DIR) / "blib-stagec").string() + "' " + args + " 2>'" +
                            errFile.string() + "'";
    ToolRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int st = pclose(pipe);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // Read only after pclose has waited for the tool to end, when its error text is complete.
    std::ifstream e(errFile);
    std::stringstream text;
    text << e.rdbuf();
    r.err = text.str();
    return r;
}

// What a stage brings in for the first time. A rescue target only exists in rescue stages, and the two
// wheel directions are one kind, so each of those counts once.
std::set<std::string> features(const STAGE_PROTO& p) {
    std::set<std::string> f;
    // The rescue mode and the rescue target share one name, so the set holds it once when a stage
    // has both.
    f.insert(p.mode == MODE_SAVING ? "rescue" : "mode " + std::to_string(uint32_t(p.mode)));
    for (const auto& row : p.rows)
        for (const auto& b : row) {
            // Plain bubbles, with values below 7, add nothing. Value and buff are counted apart: a
            // bubble of value 9 with buff 2 adds two names, which is too many for one stage if
            // both are new.
            if (b.value == 7) f.insert("rescue");
            else if (b.value == 15 || b.value == 16) f.insert("wheel");
            else if (b.value >= 8) f.insert("value " + std::to_string(b.value));
            if (b.buff) f.insert("buff " + std::to_string(b.buff));
        }
    return f;
}

class ShippedLevels : public ::testing::Test {
protected:
    void SetUp() override { blib::FileUtils::getInstance()->setSearchPaths({kResources.string()}); }
    void TearDown() override {
        blib::FileUtils::destroyInstance();
        s_pointProtos.clear();
        s_stageProtos.clear();
    }
};

}  // namespace

TEST_F(ShippedLevels, EveryCompiledStageDumpsAsItsSource) {
    const auto sources = shippedSources();
    // Guards against a missing or nearly empty levels folder, with which the loop below would pass
    // without checking much.
    ASSERT_GE(sources.size(), 39u);
    for (const auto& [number, proto] : sources) {
        const fs::path file = kResources / (std::to_string(number) + ".stage");
        const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(file.string());
        STAGE_PROTO read;
        std::string why;
        ASSERT_TRUE(readStageProto(bytes.data(), bytes.size(), read, why)) << file << ": " << why;
        // Compares the reader with the source parser directly; the run of the tool below then
        // checks the printed form of the same record.
        EXPECT_EQ(read, proto) << "stage " << number;

        const ToolRun dump = stagec("--dump '" + file.string() + "'");
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, StageFile::toJson(proto) + "\n") << "stage " << number;
        EXPECT_EQ(dump.err, "");
    }
}

TEST_F(ShippedLevels, DumpRefusesADamagedFileWithItsReasonOnly) {
    const fs::path bad = fs::path(BLIB_BINARY_DIR) / "test-tmp" / ("cut-" + std::to_string(::getpid()) + ".stage");
    fs::create_directories(bad.parent_path());
    blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile((kResources / "1.stage").string());
    // More than 20 bytes means at least 16 are left after the cut, so the 12-byte header stays
    // whole. Its length field still gives the old size, which leads to the reason expected below.
    ASSERT_GT(bytes.size(), 20u);
    bytes.resize(bytes.size() - 5);
    ASSERT_TRUE(blib::FileUtils::writeDataToFile(bytes, bad.string()));

    ToolRun r = stagec("--dump '" + bad.string() + "'");
    EXPECT_EQ(r.status, 1);
    // Nothing may reach the output when the file is refused, so a caller never takes part of a
    // dump for a whole one.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("payload is shorter"), std::string::npos) << r.err;

    r = stagec("--dump '" + (bad.parent_path() / "absent.stage").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;
}

TEST_F(ShippedLevels, TheGameLoadsTheWholeMapAndEveryStageSilently) {
    const auto sources = shippedSources();
    ::testing::internal::CaptureStderr();
    Stage::loadAllStagePoints();
    Stage::loadAllStageProto();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Five sections of twenty stages, a gate between each two and none after the last.
    ASSERT_EQ(s_pointProtos.size(), 104u);
    uint32_t lastNeed = 0;
    // Positions count from 0 and each section is 20 stages and its gate, so the gates stand 21
    // apart: 20, 41, 62 and 83. Four gates and 100 stages make the 104 points.
    for (uint32_t p : {20u, 41u, 62u, 83u}) {
        EXPECT_EQ(s_pointProtos[p].stageId, 0u) << p;
        // The need starts from 0, so the first gate must ask for at least one star and each later
        // gate for more than the one before.
        EXPECT_GT(s_pointProtos[p].needStars, lastNeed) << p;
        lastNeed = s_pointProtos[p].needStars;
    }
    EXPECT_EQ(s_pointProtos.back().stageId, 100u);
    for (const auto& pt : s_pointProtos) {
        EXPECT_LE(pt.x, 640.f);
        if (pt.idx > 0) {
            // Strictly greater, so two points at the same height fail as well.
            EXPECT_GT(pt.y, s_pointProtos[pt.idx - 1].y) << "the map climbs at position " << pt.idx;
        }
    }
    // One more than the sources, for the empty record at index 0.
    ASSERT_EQ(s_stageProtos.size(), sources.size() + 1);
    for (uint16_t k = 1; k < s_stageProtos.size(); ++k) {
        // Entry k must be the source numbered k, so the sources have to run from 1 without a gap
        // and stand on the map in that order. A gap makes at() throw.
        STAGE_PROTO expected = sources.at(k);
        // The loader sets the id to the position in the table, so the expected record needs it
        // before the two are compared.
        expected.id = k;
        EXPECT_EQ(s_stageProtos[k], expected) << "stage " << k;
    }
}

TEST_F(ShippedLevels, NewThingsComeOneAtATimeWithAGuide) {
    const auto sources = shippedSources();
    std::set<std::string> seen;
    std::set<uint8_t> guides;
    std::set<uint32_t> modes;
    // Goes through the stages by rising number, and `seen` carries over from one to the next, so a
    // thing is new only in the first stage that has it.
    for (const auto& [number, p] : sources) {
        modes.insert(p.mode);
        std::vector<std::string> fresh;
        for (const auto& f : features(p))
            if (seen.insert(f).second) fresh.push_back(f);
        EXPECT_LE(fresh.size(), 1u) << "stage " << number << " brings in " << fresh.size() << " new things";
        // Stages 1 and 2 may bring in something without a guide; from stage 3 on, a new thing
        // needs one.
        if (!fresh.empty() && number > 2) {
            EXPECT_NE(p.guide, 0) << "stage " << number << " introduces " << fresh[0];
        }
        // Guide 0 means none and may repeat; any other number belongs to a single stage.
        if (p.guide) {
            EXPECT_TRUE(guides.insert(p.guide).second) << "guide " << int(p.guide) << " is used twice";
        }

        ASSERT_EQ(p.starScores.size(), 3u) << "stage " << number;
        // Equal neighbours pass, since is_sorted only refuses a score lower than the one before
        // it.
        EXPECT_TRUE(std::is_sorted(p.starScores.begin(), p.starScores.end())) << "stage " << number;
    }
    // An exact match: each of the four modes is used by some stage, and no stage has another.
    EXPECT_EQ(modes, (std::set<uint32_t>{MODE_SAVING, MODE_TOPING, MODE_TIMING, MODE_DOWNING}));
    for (const char* f : {"rescue", "value 8", "value 9", "value 10", "value 11", "value 12", "value 13", "value 14",
                          "wheel", "buff 1", "buff 2", "buff 3", "buff 4", "buff 5", "buff 6"})
        EXPECT_TRUE(seen.count(f)) << "no stage uses " << f;
}
