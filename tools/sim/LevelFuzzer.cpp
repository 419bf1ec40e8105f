/*
 * Plays a level to its result on a virtual clock, acting as the player and checking the game's
 * state between frames. LevelFuzzer::play opens a session and hands the plan to LevelRun, whose
 * loop observes, acts and then advances one frame. aim() notes what a shot was meant to hit,
 * watchShot() compares that with where it docked, and the board checks follow once the board is at
 * rest. The first broken rule goes into the shared report and ends the loop, so the report names
 * the earliest sign of trouble.
 */
#include "tools/sim/LevelFuzzer.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scheduler.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/Audio.h"
#include "game/battle/Battle.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/progress/Hosts.h"
#include "game/progress/Net.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/Pages.h"
#include "tools/sim/SimSession.h"

using blib::Vec2;

namespace {

// The limits below are counted in frames, so this must agree with SimSession::kFrame, which turns
// frames back into seconds.
constexpr int kFps = 60;
constexpr int kResultWait = 120 * kFps;  // from the level's end to its result page
constexpr int kIdleWait = 30 * kFps;     // nothing to shoot, the level not ended
constexpr int kBusyWait = 60 * kFps;     // the board busy without end
constexpr int kMaxRefusals = 600;        // aims in a row that fire nothing
constexpr float kReach = 600;
constexpr float kPi = 3.14159265f;
constexpr float kOutside = 56;           // a bubble this far past a wall has left the field
constexpr float kBelow = -320;           // the screen's bottom edge in the level layer
constexpr float kCellSlack = 2;          // a settled bubble stands this close to its cell's centre

// Zero degrees points right and 90 straight up, so fingerAt(90) lies 600 above Battle::S.
Vec2 fingerAt(float degrees) {
    const float a = degrees * kPi / 180;
    return Battle::S + Vec2(std::cos(a), std::sin(a)) * kReach;
}

std::string cell(unsigned row, unsigned col) {
    return std::string("(").append(std::to_string(row)).append(", ").append(std::to_string(col)).append(")");
}

// One level played frame by frame: the player's side (act) and the checks (observe).
class LevelRun {
public:
    LevelRun(const LevelPlan& plan, LevelFuzzer::Report& report) : m_plan(plan), m_report(report) {}

    void run() {
        blib::Director::getInstance()->runWithScene(Battle::scene(new Stage(m_plan.proto), true));
        // One frame passes before the loop so that the level can become the running scene; the
        // loop takes a running scene without a Battle for a failure.
        SimSession::frame();
        const int maxFrames = static_cast<int>(LevelFuzzer::kMaxSeconds * kFps);
        for (m_frame = 0; m_frame < maxFrames && ok(); ++m_frame) {
            // Looked up again for each frame, because the frame just played may have replaced the
            // scene and left an old pointer dangling.
            Battle* battle = Battle::in(blib::Director::getInstance()->getRunningScene());
            if (!battle) {
                fail("the level left the screen before showing its result");
                break;
            }
            // Checks come before the next action, so a shot that landed in the last frame is
            // compared with its own aim before a new aim overwrites it.
            observe(*battle);
            if (!ok() || battle->resultShown) break;
            act(*battle);
            SimSession::frame();
        }
        m_report.seconds = m_frame * SimSession::kFrame;
        // A break leaves m_frame below the limit, so reaching it means that time ran out with no
        // result.
        if (ok() && m_frame >= maxFrames)
            fail("no result within " + std::to_string(int(LevelFuzzer::kMaxSeconds)) + " s of game time" +
                 (m_report.ended ? " (the level ended but its result never showed)" : ""));
    }

private:
    bool ok() const { return m_report.failure.empty(); }
    void fail(const std::string& what) {
        // Keeps the first failure only, since later ones are often its consequences. The text
        // starts with the shots fired and the game time, as in "shot 12, 45 s: ".
        if (!ok()) return;
        m_report.failure = "shot " + std::to_string(m_report.shots) + ", " +
                           std::to_string(static_cast<int>(m_frame * SimSession::kFrame)) + " s: " + what;
    }
    bool settled(const Battle& b) const { return b.state == AIMING && b.busy == 0 && !b.swapping(); }

    void observe(Battle& battle) {
        // Goes first because a landing sets m_checkBoard, which lets the board be checked in the
        // same frame if it is already at rest.
        if (m_pending) watchShot(battle);
        // The flag stays set through the frames in which bubbles still burst or fall, as the model
        // and the scene are compared only at rest.
        if (m_checkBoard && settled(battle)) {
            m_checkBoard = false;
            checkBoard(battle);
            checkCounters(battle);
            checkLauncher(battle);
        }
        // Walking the whole node tree is the costly check, so it runs ten times a second and not
        // in each frame. It does not wait for rest, so it also sees bubbles in flight.
        if (m_frame % 6 == 0) checkField(battle);
        const bool over = battle.state == WON || battle.state == LOST;
        // Taken once only, so m_endFrame keeps the frame in which the end was first seen and the
        // wait for the result is measured from there.
        if (over && !m_report.ended) {
            m_report.ended = true;
            m_report.won = battle.state == WON;
            m_endFrame = m_frame;
        }
        if (over && m_frame - m_endFrame > kResultWait)
            fail(std::string("the level was ") + (m_report.won ? "won" : "lost") + " but showed no result in " +
                 std::to_string(kResultWait / kFps) + " s");
        // Counts frames in a row: one frame with something to shoot, or with the level not at
        // rest, starts it again from 0. At 60 frames a second the limit of 30 s is 1800. The busy
        // counter below works the same way.
        m_idle = settled(battle) && !battle.current() && !m_pending ? m_idle + 1 : 0;
        if (m_idle > kIdleWait) fail("nothing is left to shoot and the level has not ended");
        m_busy = battle.state == AIMING && battle.busy != 0 ? m_busy + 1 : 0;
        if (m_busy > kBusyWait) fail("the board has been busy for " + std::to_string(kBusyWait / kFps) + " s");
    }

    void watchShot(Battle& battle) {
        if (battle.state == FLYING) {
            if (m_frame - m_firedAt > static_cast<int>(LevelFuzzer::kMaxFlight * kFps))
                fail("the shot aimed at " + cell(m_aimRow, m_aimCol) + " has flown " +
                     std::to_string(int(LevelFuzzer::kMaxFlight)) + " s without docking");
            return;
        }
        // Any state other than FLYING counts as landed, including a win or a loss brought about by
        // this shot.
        m_pending = false;
        m_checkBoard = true;
        // The fireball burns its way through and docks nowhere; a shot whose aimed bubble fell while it flew
        // (the descent drops loose bubbles) docks where its flight ends, as the contact rule has it.
        const bool aimGone = m_aimedId != 0 && !battle.stage->getBlib(static_cast<uint16_t>(m_aimedId));
        if (m_shotValue != VALUE_FIREBALL && !aimGone && (battle.target().row != m_aimRow || battle.target().col != m_aimCol))
            fail("the shot docked at " + cell(battle.target().row, battle.target().col) + ", its aim showed " +
                 cell(m_aimRow, m_aimCol));
    }

    // Compares the grid and the id map in both directions. The first loop finds cells whose bubble
    // the map lacks or knows under another id; the second finds bubbles in the map whose named
    // cell is empty or holds another one. Neither loop alone would notice both.
    void checkBoard(Battle& battle) {
        const Stage& s = *battle.stage;
        const auto type = static_cast<FirstRowType>(s.proto.firstRowType);
        for (size_t r = 0; r < s.grid.size(); ++r) {
            // getMaxCol gives the highest column index, so a row has one cell more than that.
            if (s.grid[r].size() != getMaxCol(uint32_t(r), type) + 1)
                return fail("grid row " + std::to_string(r) + " has " + std::to_string(s.grid[r].size()) + " cells");
            for (size_t c = 0; c < s.grid[r].size(); ++c) {
                const BLIB* b = s.grid[r][c];
                if (!b) continue;
                auto it = s.blibs.find(b->id);
                if (it == s.blibs.end() || it->second != b)
                    return fail("cell " + cell(unsigned(r), unsigned(c)) + " holds a bubble the model does not know by its id");
            }
        }
        for (const auto& [id, b] : s.blibs) {
            if (!b) return fail("bubble id " + std::to_string(id) + " is null in the model");
            // Must come before the next check, which uses row and col as indices into the grid.
            if (b->row >= s.grid.size() || b->col >= s.grid[b->row].size())
                return fail("bubble id " + std::to_string(id) + " names " + cell(b->row, b->col) + ", outside the grid");
            if (s.grid[b->row][b->col] != b)
                return fail("bubble id " + std::to_string(id) + " names " + cell(b->row, b->col) +
                            ", which holds " + (s.grid[b->row][b->col] ? "another bubble" : "none"));
            // A position is relative to the parent, so only bubbles hanging directly on the grid
            // node can be compared with a cell's place.
            if (b->getParent() == battle.gridNode()) {
                const Vec2 want = getLPosByRC(b->row, b->col, battle.gridNode(), type);
                if (b->getPosition().distance(want) > kCellSlack)
                    return fail("the bubble of cell " + cell(b->row, b->col) + " stands " +
                                std::to_string(b->getPosition().distance(want)) + " units from its cell");
            }
        }
    }

    void checkCounters(Battle& battle) {
        const Stage& s = *battle.stage;
        std::array<int, 20> counted{};
        for (const auto& [id, b] : s.blibs) {
            // Guards the array below: codes 0 to 19 have a counter, and a code of 20 would write
            // past the end.
            if (b->value >= counted.size())
                return fail("bubble id " + std::to_string(id) + " has value code " + std::to_string(b->value));
            ++counted[b->value];
        }
        // The model keeps these counts as bubbles come and go, so a missed update shows here:
        // three bubbles of value 2 on the board with colorRefs[2] at 4 is a failure.
        for (size_t v = 0; v < counted.size(); ++v)
            if (counted[v] != s.colorRefs[v])
                return fail("the counter of value " + std::to_string(v) + " says " + std::to_string(s.colorRefs[v]) +
                            ", the board holds " + std::to_string(counted[v]));
    }

    void checkLauncher(Battle& battle) {
        const Stage& s = *battle.stage;
        if (s.readyBlibs.size() > 2) return fail(std::to_string(s.readyBlibs.size()) + " bubbles at the launcher");
        const BLIB* loaded = battle.current();
        // An empty launcher or a special bubble has no colour that the board would need to hold.
        if (!loaded || !isColourValue(loaded->value)) return;
        // The descent goes on while the launcher reloads, and as it brings rows into the body window a bubble
        // hanging only from the old first row drops: the colour may leave after the refill chose it.
        if (s.proto.mode == MODE_DOWNING) return;
        // With no colour left on the board there is nothing for the loaded bubble to match, so the
        // check applies only when the sum is above zero.
        int colours = 0;
        for (int v = 1; v <= 5; ++v) colours += s.colorRefs[size_t(v)];
        if (colours > 0 && s.colorRefs[loaded->value] == 0)
            fail("the loaded bubble has colour " + std::to_string(loaded->value) + ", which the board no longer holds");
    }

    // Every bubble of the level, wherever it hangs in the scene graph, stays between the walls and above
    // the screen's bottom edge.
    void checkField(Battle& battle) {
        // A std::function, so that the lambda can call itself by name for the children.
        std::function<void(blib::Node*)> walk = [&](blib::Node* n) {
            if (!ok()) return;
            if (auto* b = dynamic_cast<BLIB*>(n); b && b->getParent()) {
                // The position is in the parent's space, whichever node that is, so it goes
                // through world space into the level's before it is compared with the walls.
                const Vec2 at = battle.convertToNodeSpace(b->getParent()->convertToWorldSpace(b->getPosition()));
                // The sides and the bottom have limits but the top has none: rows above the
                // visible field are allowed.
                if (at.x < -kOutside || at.x > Battle::W + kOutside || at.y < kBelow)
                    return fail("a bubble of value " + std::to_string(b->value) + " is outside the field at (" +
                                std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ")");
            }
            for (blib::Node* child : n->getChildren()) walk(child);
        };
        walk(&battle);
    }

    void act(Battle& battle) {
        if (battle.state == PREPARING) {
            // The guide and the objective view wait for a touch; a player taps until the ready-go.
            if (m_frame % 30 == 0) {
                // Twice a second a touch goes down (0) and up (2) at the same point, which makes a
                // tap.
                SimSession::touch(battle, 0, Vec2(308, 600));
                SimSession::touch(battle, 2, Vec2(308, 600));
            }
            return;
        }
        // One shot at a time: nothing is done until the last one has docked and the board is at
        // rest, so a docking can be matched to its aim.
        if (m_pending || !settled(battle) || !battle.current()) return;
        if (!m_preItemsUsed) {
            // What the level's entry does with the items chosen on the stage-entry page.
            m_preItemsUsed = true;
            for (int i = 0; i < 3; ++i)
                if (m_plan.preItems[size_t(i)]) {
                    battle.setGrayItemBtn(i);
                    battle.useItem(i, true);
                }
        }
        // Planned actions come first; after them the level is played on with random angles between
        // 8 and 172 degrees, so that even a short or empty plan can reach a result. A random value
        // of 0.5 gives 90, straight up.
        LevelPlan::Action a;
        if (m_next < m_plan.actions.size()) a = m_plan.actions[m_next++];
        else a.degrees = 8 + 164 * blib::Random::uniform01();
        switch (a.act) {
        case LevelPlan::Act::Swap: battle.onClickSwitch(nullptr); return;
        case LevelPlan::Act::Item: tapItem(battle, a.item); return;
        case LevelPlan::Act::Aim: aim(battle, a.degrees); return;
        }
    }

    void tapItem(Battle& battle, int item) {
        blib::Node* button = battle.itemButton(item);
        // A button that is hidden or off the scene cannot be tapped. The planned action is spent
        // all the same, and the next one follows in a later frame.
        if (!button || !button->isVisible() || !button->getParent()) return;
        // The dispatcher takes world coordinates, so the button's local centre is converted first.
        const Vec2 centre = button->convertToWorldSpace(Vec2(button->getContentSize().width / 2,
                                                             button->getContentSize().height / 2));
        auto* events = blib::Director::getInstance()->getEventDispatcher();
        events->dispatchTouchBegan(1, centre);
        events->dispatchTouchEnded(1, centre);
    }

    void aim(Battle& battle, float degrees) {
        const Vec2 finger = fingerAt(degrees);
        // Read before the release, because firing changes what the launcher holds.
        const uint8_t value = battle.current()->value;
        SimSession::touch(battle, 0, finger);
        SimSession::touch(battle, 1, finger);
        // The target and the validity are read while the finger is still down; releasing fires the
        // shot, and watchShot() later needs the cell that the aim showed.
        const uint16_t row = battle.target().row, col = battle.target().col;
        const bool valid = battle.touchState == 0;
        SimSession::touch(battle, 2, finger);
        // A refused aim leaves no shot to watch. Refusals add up only while they follow one
        // another: 600 are tolerated, the next one fails the level, and a shot that flies sets the
        // count back to 0.
        if (!valid || battle.state != FLYING) {
            if (++m_refusals > kMaxRefusals) fail(std::to_string(kMaxRefusals) + " aims in a row fired nothing");
            return;
        }
        m_refusals = 0;
        m_pending = true;
        m_firedAt = m_frame;
        m_aimRow = row;
        m_aimCol = col;
        m_shotValue = value;
        m_aimedId = battle.aim().aimedId;
        ++m_report.shots;
    }

    // Both refer to objects of the caller, so a run must not outlive its plan or its report.
    const LevelPlan& m_plan;
    LevelFuzzer::Report& m_report;
    int m_frame = 0;
    size_t m_next = 0;
    bool m_preItemsUsed = false;
    bool m_pending = false;     // a shot is in the air
    bool m_checkBoard = false;  // a shot has docked: check the board once it has settled
    int m_firedAt = 0;
    uint16_t m_aimRow = 0, m_aimCol = 0;
    uint8_t m_shotValue = 0;
    // Zero means that the aim had no bubble to lean on; watchShot() then does not look one up.
    unsigned m_aimedId = 0;
    int m_endFrame = 0;
    int m_idle = 0, m_busy = 0, m_refusals = 0;
};

}  // namespace

// Sets the clock mode, the resource roots and the writable path for the whole process, so a second
// fuzzer would replace the folders of the first. This has to happen before a session or a level
// reads a file.
LevelFuzzer::LevelFuzzer(std::string resources, std::string data)
    : m_resources(std::move(resources)), m_data(std::move(data)) {
    blib::Clock::setMode(blib::Clock::Mode::Virtual);
    auto* files = blib::FileUtils::getInstance();
    files->setDefaultResourceRoots({m_resources});
    files->setWritablePath(m_data + "/");
    Net::_netType = 0;  // never talks to a server
    crePosTbl();
}

LevelFuzzer::~LevelFuzzer() { SimSession::dropKeptResources(); }

LevelFuzzer::Report LevelFuzzer::play(const LevelPlan& plan) {
    Report report;
    // Needs a name: an unnamed session would end on this line, while the level must run inside it.
    // It lasts until the report is returned.
    const SimSession session(m_data, plan.seed);
    // Enough of every item that a tap on its button always uses one rather than opening the shop.
    UserData* user = UserData::getInstance();
    // Runs through the item types as consecutive numbers, both ends included, so an item outside
    // Line to Through would not be stocked.
    for (int i = UserData::Line; i <= UserData::Through; ++i) user->setItemCnt(UserData::ItemType(i), 50);
    LevelRun(plan, report).run();
    return report;
}
