/*
 * Runs the host side of analytics, sharing and the exit question, and checks the traces each
 * leaves: JSON lines in the writable folder, a callback, or a callable that did or did not run.
 * The fixture gives each test its own folder and starts headless, where scripted answers and
 * outcomes decide. Tests of the windowed path put a WindowView into the Director, so that
 * installed pages decide instead. Scripted answers, outcomes and installed pages are static
 * settings that outlive a test, so a test that changes them has to put them back or use them up.
 */
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "game/app/SdkCall.h"
#include "host/AnalyticsLog.h"
#include "host/SFGameNativeInterface.h"
#include "host/ShareSDK.h"
#include "host/TalkingData.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
// Points the writable path at a new folder for each test, so line counts in the log files start
// from zero.
class HostStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp.emplace("host");
        dir = temp->path();
        blib::FileUtils::getInstance()->setWritablePath(dir.string());
        // The recent list is static and would still hold lines from an earlier test, while the
        // file in the new folder starts empty; the two are compared for equality below.
        blib::host::AnalyticsLog::clearRecent();
        blib::MessageBox::setHeadless(true);
    }
    void TearDown() override {
        blib::Director::destroyInstance();
        temp.reset();
    }
    // Reads a log from the test's folder in the order written. A file that does not exist gives an
    // empty list, because getline fails at once, so a log that was not written shows up as a wrong
    // size.
    std::vector<std::string> lines(const char* file) {
        std::ifstream in(dir / file);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // Optional, so that the folder is made in SetUp and let go in TearDown, after the Director.
    std::optional<blib::test::TempDir> temp;
    fs::path dir;
};

// Looks up a top-level key only. Strings come back as they are, numbers as whole-number text (12
// gives "12"), and a missing key, another type or a line that does not parse gives "". The text is
// copied out before cJSON_Delete, since v points into the parsed tree.
std::string field(const std::string& json, const char* key) {
    cJSON* j = cJSON_Parse(json.c_str());
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(j, key);
    std::string out = cJSON_IsString(v) ? v->valuestring : cJSON_IsNumber(v) ? std::to_string(v->valueint) : "";
    cJSON_Delete(j);
    return out;
}
}  // namespace

// Four calls must give four lines in call order, which is why each line is checked by its index.
TEST_F(HostStandInTest, EachAnalyticsCallIsOneJsonLine) {
    TDCCMission::onBegin("12");
    EventParamMap params{{"item_name", "Line"}, {"stage_id", "3"}};
    TDCCTalkingDataGA::onEvent("use_item_entry", &params);
    TDCCItem::onPurchase("continue_to_battle", 1, 60);
    TDCCAccount::setAccount(TDCCTalkingDataGA::getDeviceId());
    auto got = lines("analytics.jsonl");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(field(got[0], "mission"), "12");
    EXPECT_EQ(field(got[1], "event"), "use_item_entry");
    // Searched as raw text because field() sees only top-level keys; this match holds at whatever
    // depth the parameters are written, but needs compact JSON without a space after the colon.
    EXPECT_NE(got[1].find("\"item_name\":\"Line\""), std::string::npos);
    EXPECT_EQ(field(got[2], "item"), "continue_to_battle");
    EXPECT_EQ(field(got[3], "account").size(), 32u);  // the device id
    EXPECT_EQ(blib::host::AnalyticsLog::recent(), got);
}

// Missions 0 to 59 are logged. With room for 50 in memory, 0 to 9 drop out and the oldest kept is
// "10", while the file keeps all 60.
TEST_F(HostStandInTest, RecentAnalyticsKeepTheLastFifty) {
    for (int i = 0; i < 60; ++i) TDCCMission::onBegin(std::to_string(i).c_str());
    const auto& recent = blib::host::AnalyticsLog::recent();
    ASSERT_EQ(recent.size(), 50u);
    EXPECT_EQ(field(recent.front(), "mission"), "10");
    EXPECT_EQ(lines("analytics.jsonl").size(), 60u);
}

namespace {
// The callback has no argument that could carry a test's own list, so outcomes gather here, and a
// test clears the list before it shares.
std::vector<int> s_outcomes;
void onShared(cn::sharesdk::C2DXResponseState state, cn::sharesdk::C2DXPlatType, cn::sharesdk::C2DXDictionary*,
              cn::sharesdk::C2DXDictionary*) {
    s_outcomes.push_back(state);
}
}  // namespace

TEST_F(HostStandInTest, AShareReportsItsOutcomeOnceOnTheNextFrame) {
    using namespace cn::sharesdk;
    s_outcomes.clear();
    C2DXShareSDK::open("4b1d9e07c2a3", false);
    blib::host::ShareKitDesktop::setScriptedOutcome(C2DXResponseStateCancel, C2DXPlatTypeAny);
    C2DXShareSDK::showShareMenu(nullptr, {{"title", "blib"}, {"url", "http://x/?a=1&b=2"}}, 100, 100, 4, onShared);
    EXPECT_TRUE(s_outcomes.empty());  // never inside the call
    // Three frames rather than one: the list must still hold a single entry afterwards, so a
    // callback repeated on a later frame would fail the comparison.
    for (int i = 0; i < 3; ++i) blib::Director::getInstance()->drawFrame(1.0 / 60);
    EXPECT_EQ(s_outcomes, (std::vector<int>{C2DXResponseStateCancel}));
    auto shared = lines("shares.jsonl");
    ASSERT_EQ(shared.size(), 1u);
    // The & and = of the link must reach the log as they are, not escaped.
    EXPECT_NE(shared[0].find("\"url\":\"http://x/?a=1&b=2\""), std::string::npos);
    // The scripted outcome is static; without this line the cancel set above would carry over into
    // later tests.
    blib::host::ShareKitDesktop::setScriptedOutcome(C2DXResponseStateSuccess, C2DXPlatTypeWeixiSession);
}

// In a window no OS dialog is ever shown: a question that reaches the stand-in there is answered by
// nobody, whatever a script queued for headless runs.
TEST_F(HostStandInTest, InAWindowAQuestionWithoutAPageHasNoAnswer) {
    blib::MessageBox::setHeadless(false);
    blib::MessageBox::pushScriptedAnswer(0);
    EXPECT_EQ(blib::MessageBox::ask("Quit blib", "Do you really want to quit?", {"Quit", "Keep playing"}), -1);
    blib::MessageBox::setHeadless(true);
    // Taking the queued 0 here also keeps it from answering a question of a later test.
    EXPECT_EQ(blib::MessageBox::ask("Quit blib", "", {"Quit", "Keep playing"}), 0) << "the queued answer";
}

// Answers are button indexes: 0 is quit and 1 is keep playing. The queued 1 is used up by the
// first question, so the second falls to the headless default.
TEST_F(HostStandInTest, ExitConfirmationRunsTheCallableOnlyOnYes) {
    int quits = 0;
    blib::MessageBox::pushScriptedAnswer(1);  // "Keep playing"
    SdkCall::exit([&] { ++quits; });
    EXPECT_EQ(quits, 0);
    SdkCall::exit([&] { ++quits; });  // headless default: the first button, quit
    EXPECT_EQ(quits, 1);
}

namespace {
// A window the player sees: the host's questions must go through the game's own pages.
class WindowView final : public blib::View {
public:
    blib::Size getFrameSize() const override { return {540, 960}; }
    bool pollEvents() override { return true; }
    bool isHeadless() const override { return false; }
};
}  // namespace

// The first case has pageSaysYes set although no page is installed, so its 0 quits can only come
// from the missing page being taken as a no.
TEST_F(HostStandInTest, InAWindowTheExitAnswerIsTheGamePagesAndNoPageMeansNo) {
    WindowView window;
    blib::Director::getInstance()->setView(&window);
    struct Case {
        const char* what;
        bool installed;
        bool pageSaysYes;
        int quits;
    } cases[] = {
        {"no page to ask with", false, true, 0},
        {"the page answers yes", true, true, 1},
        {"the page answers no", true, false, 0},
    };
    for (const Case& c : cases) {
        int quits = 0;
        SFGameNativeInterface::setExitQuestion(
            c.installed ? SFGameNativeInterface::ExitQuestion([&](std::function<void(bool)> answer) { answer(c.pageSaysYes); })
                        : nullptr);
        SdkCall::exit([&] { ++quits; });
        EXPECT_EQ(quits, c.quits) << c.what;
    }
    // The last installed question captured variables of the loop by reference, and those are gone
    // by now, so it must not stay installed.
    SFGameNativeInterface::setExitQuestion(nullptr);
    // The Director was given the address of a local view, and TearDown runs after that local has
    // gone, so the view is taken out here first.
    blib::Director::getInstance()->setView(nullptr);
}

// The chooser answers with an index: 0 or above is a picked target and gives success, -1 gives
// cancel. Without a chooser the result is cancel too, although nobody was asked. The chooser here
// answers inside the call, yet the outcome is read only after frames have been drawn, since that
// is when the callback arrives.
TEST_F(HostStandInTest, InAWindowAShareIsDoneOnlyWhenTheChooserPickedATarget) {
    using namespace cn::sharesdk;
    WindowView window;
    blib::Director::getInstance()->setView(&window);
    C2DXShareSDK::open("4b1d9e07c2a3", false);
    struct Case {
        const char* what;
        bool installed;
        int choice;
        int state;
    } cases[] = {
        {"no chooser to show", false, 0, C2DXResponseStateCancel},
        {"chat picked", true, 0, C2DXResponseStateSuccess},
        {"timeline picked", true, 1, C2DXResponseStateSuccess},
        {"cancel picked", true, -1, C2DXResponseStateCancel},
    };
    for (const Case& c : cases) {
        s_outcomes.clear();
        blib::host::ShareKitDesktop::setChooser(
            c.installed ? blib::host::ShareKitDesktop::Chooser([&](std::function<void(int)> chosen) { chosen(c.choice); })
                        : nullptr);
        C2DXShareSDK::showShareMenu(nullptr, {{"title", "blib"}}, 100, 100, 4, onShared);
        for (int i = 0; i < 3; ++i) blib::Director::getInstance()->drawFrame(1.0 / 60);
        EXPECT_EQ(s_outcomes, (std::vector<int>{c.state})) << c.what;
    }
    blib::host::ShareKitDesktop::setChooser(nullptr);
    blib::Director::getInstance()->setView(nullptr);
}
