#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"
#include "game/battle/AimPath.h"
#include "game/battle/LauncherQueue.h"
#include "game/board/HexGrid.h"
#include "game/ui/Stopwatch.h"

namespace blib {
class EventListenerTouchOneByOne;
class FiniteTimeAction;
class LayerColor;
class LoadingBar;
class Node;
class ParticleSystem;
class PhysicsBody;
class PhysicsContact;
class PhysicsWorld;
class Scene;
class SkeletonAnimation;
class SkeletonBatchNode;
class Sprite;
class Touch;
}  // namespace blib
struct cJSON;
class BLIB;
class LabelNum;
class LevelWorld;
class Stage;
class TrackBall;

enum BattleState : int {
    PREPARING = 0,
    FLYING = 1,  // a shot is in the air
    AIMING = 2,  // waiting for the next shot
    WON = 3,
    LOST = 4,
};

// The level: a page layer (616 × 840 units, anchored at its middle top) in a physics scene of its own.
// It owns the board model it plays and the launcher, turns touches into aims and shots, and docks the
// shots on the board. All of it runs on the main thread, inside touch handlers, actions, timers and the
// physics world's contact reports.
class Battle final : public blib::Layer {
public:
    static constexpr float W = 616;
    static constexpr float H = 840;
    static constexpr blib::Vec2 S{320, 96};  // the loaded bubble, origin of every aim
    static constexpr blib::Vec2 N{230, 60};  // the next bubble
    static constexpr float kWallMargin = 28;
    static constexpr float kLowestWallHit = 150;
    static constexpr float kDotSpacing = 30;
    static constexpr float kShotSpeed = 2000;   // units per second under physics
    static constexpr float kLegSpeed = 2100;    // units per second on the wall legs (840 units in 0.4 s)
    static constexpr int kPhysicsSubSteps = 3;  // of 1/180 s each, every frame, whatever the frame time
    // Lines of descending stages, below the layer's top by whole and half row pitches and one diameter:
    // the board's bottom at or below the danger line loses, below the others the descent warns and slows.
    static constexpr float kDangerLine = static_cast<float>(H - 11.5 * kRowPitchPrecise - kCellPitch);  // 226.28
    static constexpr float kWarningLine = static_cast<float>(H - 9 * kRowPitchPrecise - kCellPitch);    // 347.52
    static constexpr float kSlowLine = static_cast<float>(H - 6 * kRowPitchPrecise - kCellPitch);       // 493.02

    // Body tags of the layer's own bodies (bubbles carry theirs, BLIB::TAG_*).
    static constexpr int TAG_WALL = 1;
    static constexpr int TAG_EDGE = 2;
    static constexpr int TAG_APRON = 9;
    static constexpr int TAG_BIN = 10;
    static constexpr int TAG_SENSOR = 12;  // 12 to 16, bins 0 to 4

    Battle();
    ~Battle() override;

    // A new scene with a physics world that opens the level page for `stage` when it is entered; the level
    // takes the stage over. `flag` is read by nothing.
    static blib::Scene* scene(Stage* stage, bool flag);
    static void load();
    // The level playing in `scene` (a level is a layer of the physics scene it was made for), or none. The
    // level on screen is Battle::in(Director::getRunningScene()).
    static Battle* in(const blib::Scene* scene);

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // The finger hint of the first stages goes with the player's next touch, or with a shot fired by a key
    // or a button, which reaches the level without a touch.
    void dismissFingerHint();
    bool showsFingerHint() const { return m_finger != nullptr; }
    void start();
    void registerEvents();
    void clear();

    // Aiming (touch handlers call these).
    bool onTouchBegan(blib::Vec2 location);
    void onTouchMoved(blib::Vec2 location);
    void onTouchEnded(blib::Vec2 location);
    // Computes the path from `from` towards `to`, its target cell, and redraws the dots; false for an
    // invalid aim (nothing is drawn then, and the last valid aim stays).
    bool drawDashed(blib::Vec2 from, blib::Vec2 to);
    // The path from `from` towards `to` over the board as it stands, without drawing or keeping it.
    AimPath tracePath(blib::Vec2 from, blib::Vec2 to) const;
    // The last valid aim.
    const AimPath& aim() const { return m_aim; }

    // Shooting.
    void shoot();
    void onClickSwitch(blib::Ref* sender);
    // The launcher's loaded bubble (fired by the next shot) and the next one; none once the launcher is
    // empty or between a dock and its refill.
    BLIB* current() const { return m_launcher.loaded(); }
    BLIB* next() const { return m_launcher.next(); }
    bool swapping() const { return m_launcher.swapping(); }

    // Bubble lifetime. A bubble lives while a node holds it (the grid node, the level layer, a wheel); a
    // burst without a picture, a special bubble landing in a bin and the level's end may free it at once
    // (BLIB::destory). So a loop over a list of bubbles that calls anything that may release bubbles
    // (blow-up, fall, rescue, dyes, bombs, wheels, items, checkGameOver) first holds the whole list with
    // `const HeldBlibs held = hold(list);` and reads the bubbles only while `held` lives. Actions that run
    // later capture a blib::RefPtr of their own.
    using HeldBlibs = std::vector<blib::RefPtr<BLIB>>;
    static HeldBlibs hold(const std::vector<BLIB*>& list);

    // Docking.
    // The free cell a shot that met `touched` (a board bubble or the top edge) at layer point `p` docks
    // in: the nearest free neighbour of the bubble, or the cell under the edge; `from` when there is none.
    RC dockCell(blib::Node* touched, blib::Vec2 p, RC from) const;
    void addBlib(BLIB* bubble, blib::Vec2 pos);
    void clearBlibs(const std::vector<BLIB*>& list);
    // The shot stops in `cell` and joins the board; what it clears, drops and turns follows.
    void dock(BLIB* bubble, RC cell);
    // The cell of the last valid aim, or of the last dock since.
    RC target() const { return m_target; }
    // The aim ends its path at the ceiling, the top edge or the layer's top, whichever is lower: on a board
    // taller than the screen the top edge lies above the side walls and the rows under it carry no bodies.
    // A shot that rises past the ceiling docks there as if it had met the top edge.
    float ceiling() const;

    // Bursts the listed bubbles with their points; with an origin the bursts spread outward from it.
    void blibBlowUp(const std::vector<BLIB*>& list, BLIB* origin);
    // The neighbours of `bubble` that may ripple and are not in `visited` (ids); each is added to both.
    std::vector<BLIB*> getAround(BLIB* bubble, std::vector<BLIB*>& all, std::set<uint32_t>& visited);
    // Marks in `visited` every bubble reachable from `bubble`; returns `bubble`.
    BLIB* findAttachPoint(BLIB* bubble, std::set<uint32_t>& visited);
    // Sets the listed bubbles (already out of the model) falling towards the bins; empties the list.
    void blibFall(std::vector<BLIB*>& list, BLIB* origin);
    void resizeStage(std::function<void()> done);
    // The first row that carries physics bodies; the rows above it lie under the top bar.
    uint16_t firstBodyRow() const { return m_firstBodyRow; }
    void addScore(uint32_t points, blib::Vec2 pos);
    void combo(blib::Vec2 pos);
    void comboBreak();

    // --- Stage modes, timers and board movement ---
    // Ends the level when the mode's goal is met or lost, or the shots have run out; once it has ended,
    // shows the result as soon as nothing falls any more.
    void checkGameOver();
    // Turns the wheel bubble `id` and its ring of neighbours by one cell.
    void rolling(uint32_t id);
    // The clock of timed stages, every 1.0 s from the first shot.
    void timer(float dt);
    // The descent of descending stages, every 0.02 s from the first shot.
    void drop(float dt);
    // Shakes the level layer, once in the life of the level.
    void shakeEffect();
    // The danger line's state: 0 hidden, 1 "idle", 2 "idle2", 3 "idle3"; 0 in the other modes.
    int dangerLineState() const;
    blib::SkeletonAnimation* dangerLine() const { return m_dangerLine; }
    LabelNum* timeLabel() const { return m_timeLabel; }
    // The board's bottom edge in the layer: the field node's y less its height.
    float boardBottom() const;
    static constexpr const char* kTimerKey = "timer";
    static constexpr const char* kDropKey = "drop";

    // --- Items in battle ---
    void clearGrayAllItemBtn();
    void setGrayItemBtn(int item);
    // Applies the item from a unit of its stock; false (nothing applied, nothing spent) when the stock is
    // empty or a launcher item finds nothing loaded.
    bool useItem(int item, bool fromEntry);
    // The paddle at a level 1 to 10 (the combo raises it).
    void showBlock(unsigned char level, bool force);
    // The three continues the failure page sells: more time, the board lifted back, more bubbles.
    void buyTime(blib::Ref* sender);
    void buyDropHeight(blib::Ref* sender);
    void buySendBlib(blib::Ref* sender);
    // A tap on an item button: uses a unit, or opens the single-item purchase when the stock is empty.
    void onClickItem(int item);
    // The item buttons in item order 0 to 5 (widget buttons; none before the stage is set up).
    blib::Node* itemButton(int item) const { return item >= 0 && item < 6 ? m_itemBtns[size_t(item)] : nullptr; }

    // --- Level end, result and pause ---
    // True when no bubble is bursting or falling and the result has not been shown yet.
    bool canShowResult() const;
    // Runs again after every phase of the ending (the rest of the board falling, the bonus shots, the
    // bins thrown up) until nothing is left in the air; then records the result and opens its page.
    void showResult();
    // With a sender (a page's button) back to the home map behind the cloud; with none for a replay,
    // whose caller pushes the new level.
    void leave(blib::Ref* sender);
    void onClickPause(blib::Ref* sender);
    // The items chosen on the stage-entry dialog (item order), applied as the level is entered.
    const std::vector<bool>& entryItems() const { return m_entryItems; }

    // Cell geometry shared by the aim and docking: the cell under a layer point (the row may be the row
    // count, the first row below the board), and a cell centre in layer space.
    void cellUnder(blib::Vec2 p, uint16_t& row, uint16_t& col) const;
    blib::Vec2 cellCentre(uint16_t row, uint16_t col) const;
    uint16_t rowCount() const;

    // The dump's `battle` object; the key itself is null while no level is on screen.
    cJSON* dumpJson() const;

    // Nodes other rules and tests look at.
    blib::Node* fieldNode() const { return m_field; }
    blib::Node* gridNode() const { return m_grid; }
    blib::Node* topNode() const { return m_top; }
    const std::vector<blib::RefPtr<TrackBall>>& dots() const { return m_dots; }
    LabelNum* goalLabel() const { return m_goalLabel; }
    blib::LoadingBar* scoreBarFill() const { return m_barFill; }
    blib::Node* apronNode() const { return m_apron; }
    blib::PhysicsWorld* world() const { return m_world; }
    // The world around the level (sound, analytics, pages, the map); the game's own unless a test set
    // another, which must outlive the level.
    LevelWorld& outside() const { return *m_outside; }
    void setOutside(LevelWorld& outside) { m_outside = &outside; }

    // The last loss was the descending board reaching its line (the failure page says so).
    bool lostAtLine() const { return m_lostAtLine; }
    // Bubbles kept in bins 0 to 4.
    const std::array<std::vector<BLIB*>, 5>& bins() const { return m_bins; }
    // The flame on the last fireball shot, or none.
    blib::Sprite* fireballFlame() const { return m_fireballFlame.get(); }
    // Where the dots end: the aim's end, or one dot past the first wall for a short aim.
    float dashEnd() const { return m_dashEndY; }

    // State of the level (other rules read and change it).
    Stage* stage = nullptr;
    BattleState state = PREPARING;
    int32_t touchState = 1;  // 0 the finger aims validly, 1 no aim, 2 an aim below the allowed angle
    uint32_t score = 0;
    uint32_t starCount = 0;
    uint8_t comboCount = 0;  // the combo count (0 to 10); `combo` is the display
    int8_t shotsLeft = 0;
    uint16_t shotsFired = 0;
    float timeLeft = 0;
    uint16_t busy = 0;
    bool started = false;
    bool resultShown = false;
    bool entered = false;  // enterGame has run: the opening no longer waits for the cloud
    std::set<int32_t> fallingIds;
    bool longAim = false;
    bool boardItem = false;
    float apronSpeed = 2.5f;
    static bool isRePlay;


private:
    // The level's own steps, called by its rules, its actions and its listeners.
    // Plays `animation` once on `spine` and takes the skeleton off the screen when it completes.
    static void playOnceAndRemove(blib::SkeletonAnimation* spine, const char* animation);
    void initStage();
    void initWaitBLIB();
    void enterGame();
    void readyToStart(bool restart);
    void showWizard();
    void showAimView();
    void shooterLoad(bool loaded);
    void cancelTouch();
    void updateDash(float dt);
    void shootAction();
    bool onContact(blib::PhysicsContact& contact);
    void creTailing();
    void clearTailing();
    void readyNxtRound();
    void switchReadyBall();
    void blibSwapAction(BLIB* a, BLIB* b, bool scaleOut, std::function<void()> done);
    // One frame of physics: kPhysicsSubSteps steps of 1/180 s.
    void stepPhysics();
    // The paddle's sideways motion, every frame, shown or not: apronSpeed units a frame between the walls.
    void apronAction(float dt);
    void adjustPosition(BLIB* bubble, RC cell);
    void dockAtCeiling();
    // The board rules and level flow that the shot hands over to (matching, clearing, falling, scoring,
    // the board's movement and the level end).
    // What the shot (the docked bubble, or the fireball with `hit` the bubble it burns) clears, in
    // ascending id order; their ids enter fallingIds, buffBlibs and the combo count are replaced.
    std::vector<BLIB*> findClearBLIB(BLIB* shot, BLIB* hit);
    // The ripple a docked bubble sends through the bubbles up to three steps around it.
    void effAroundBall(BLIB* bubble);
    // The bubbles that lost their hold on the board; their ids enter fallingIds, the model is unchanged.
    std::vector<BLIB*> findFallBLIB();
    // Every frame: what fell past the screen's bottom edge without landing in a bin is counted as fallen.
    void countFallenOffScreen();
    // Every frame: a falling bubble at rest on a bin wall's top end is pushed off it into a bin.
    void tipOffBalancedFallers();
    // Sends a cleared colour bubble's score ball to the score bar, where it lights the bar's star.
    void flyScoreBall(BLIB* bubble);
    // Moves the grid node and both skeleton batch nodes to `pos`; the field node is the caller's.
    void containerMoveAction(float duration, blib::Vec2 pos);
    // The danger line of descending stages goes out of sight (state 0), as a continue wants it.
    void hideDangerLine();
    // Every button's "res_add" marker shows exactly when that item's stock is empty.
    void updateItemResAdd();
    // Every button's count label ("99" above 99, hidden at 0).
    void updateItemCounts();
    // The bonus phase: the launcher's bubbles are shot into the air, then the bins are emptied upwards.
    void playEndAnimaion();
    // Takes the level and its pause and result pages off the registry and goes back one scene.
    void exitGame();
    static bool dumpKeyRegistered();
    blib::Node* shooterNode() const { return m_shooter; }
    blib::Sprite* goalIcon() const { return m_goalIcon; }
    // The goal label shows the mode's counter as it stands.
    void updateGoalLabel();
    blib::Node* comboNode() const { return m_comboNode; }
    blib::Sprite* comboBanner() const { return m_comboBanner; }
    const std::array<blib::Sprite*, 3>& starMarks() const { return m_starMarks; }

    static unsigned s_destroyed;

    // The shot's round: what it cleared, the buffed bubbles beside them, the fireball's burns so far.
    std::vector<BLIB*> m_cleared, m_buffed;
    uint16_t m_penetrations = 0;
    // Bubbles kept in bins 0 to 4 until the bonus phase throws them up.
    std::array<std::vector<BLIB*>, 5> m_bins;
    bool m_lostAtLine = false;
    // The flame on the last fireball shot. Held: that fireball can leave the board by any way (burst,
    // fall, the level's end), and a plain pointer would then dangle.
    blib::RefPtr<blib::Sprite> m_fireballFlame;
    blib::ParticleSystem* m_trail = nullptr;  // on the loaded bubble
    blib::Vec2 m_aimPoint;  // where the finger aims, in the layer
    float m_dashEndY = 0;   // the dots end here
    float m_barWidth = 0;   // the score bar's full width

    // The parts of a shot.
    std::vector<blib::FiniteTimeAction*> wallLegs(BLIB* shot, bool fireball);
    void armShot(BLIB* shot, bool fireball);
    blib::Vec2 lastLegDirection() const;
    void afterShot(BLIB* shot);
    // The three kinds of contact onContact tells apart.
    bool paddleContact(blib::Node* paddle, BLIB* x);
    bool fallerContact(BLIB* x, blib::Node* o, int to);
    bool shotContact(BLIB* x, blib::Node* o, blib::PhysicsBody* xb, int to);
    // A falling bubble met bin `k`'s sensor: its points, the splash, and the bubble kept in the bin.
    void landInBin(BLIB* x, blib::Node* sensor, int k);
    void adjustRegionSize();
    void buildPhysicsTable();
    void addEdge(blib::Node* node, blib::Vec2 a, blib::Vec2 b, int tag, uint32_t category, uint32_t contact,
                 uint32_t collision);
    void buildHud();
    void buildLauncher();
    void addBackground();
    void addPrompt();
    void addBoardNodes();
    void addComboDisplay();
    void placeBoard();
    void addGoalDisplay();
    void placeLauncherBlib(BLIB* bubble, blib::Vec2 pos);
    void layoutDots();
    TrackBall* takeDot();
    void dropDots(bool toPool);
    void reorderBlibContainers(int z);
    void startOpening();
    // The parts of the objective view.
    blib::LayerColor* objectiveDimmer();
    void addObjectiveNumbers(blib::Node* view);
    void addObjectivePanel(blib::Node* view);
    void objectiveDismissed(blib::EventListenerTouchOneByOne* listener);
    void removeBlock();
    // The bubbles that lost their support fall (not while the level is being prepared).
    void dropUnsupported();
    void wakeButterfly(uint16_t row, uint8_t col);
    std::vector<blib::FiniteTimeAction*> burstSteps(const blib::RefPtr<BLIB>& keep, std::optional<blib::Vec2> origin);
    // A saved rescue target's picture flies from its cell to the goal icon.
    void flyRescue(BLIB* bubble);
    void rescueArrival(blib::Node* picture);
    void updateBodyWindow(uint16_t before, uint16_t after);
    // The end of a change of the board: the bodies follow the first body row, then the level may end.
    void settleBoard(uint16_t before, std::function<void()> done);
    uint16_t m_firstBodyRow = 0;
    blib::Vec2 toWorld(blib::Vec2 p) const;
    blib::Vec2 fromWorld(blib::Vec2 p) const;

    class Board;  // the aim's view of the board, through the field node and the stage

    AimPath m_aim;
    LauncherQueue m_launcher;
    RC m_target;  // where the shot in flight is headed: the aim's target, replaced as it meets the board
    LevelWorld* m_outside;
    blib::PhysicsWorld* m_world = nullptr;
    int m_contactListener = 0;
    blib::Node* m_field = nullptr;
    blib::Node* m_grid = nullptr;
    blib::Node* m_top = nullptr;
    blib::Node* m_apron = nullptr;
    blib::SkeletonBatchNode* m_effects[2] = {nullptr, nullptr};
    blib::Node* m_shooter = nullptr;
    blib::Sprite* m_shooterSprite = nullptr;
    blib::Node* m_claws[2] = {nullptr, nullptr};
    blib::Sprite* m_swapArrow = nullptr;
    blib::Sprite* m_background[2] = {nullptr, nullptr};
    LabelNum* m_scoreLabel = nullptr;
    LabelNum* m_shotsLabel = nullptr;
    LabelNum* m_timeLabel = nullptr;
    LabelNum* m_goalLabel = nullptr;
    blib::Sprite* m_goalIcon = nullptr;
    blib::Node* m_shotsIcon = nullptr;
    blib::Node* m_scoreBar = nullptr;
    blib::LoadingBar* m_barFill = nullptr;
    blib::ParticleSystem* m_barGlow = nullptr;  // on a clipping node centred on the bar
    std::array<blib::Sprite*, 3> m_starMarks{};
    blib::Node* m_comboNode = nullptr;
    blib::Sprite* m_comboBanner = nullptr;
    std::vector<blib::SkeletonAnimation*> m_butterflies;
    blib::SkeletonAnimation* m_dockEffect = nullptr;
    blib::SkeletonAnimation* m_dangerLine = nullptr;
    blib::LayerColor* m_block = nullptr;      // swallows touches while the level waits to start
    blib::LayerColor* m_dimmer = nullptr;     // the guide's and the objective view's dark layer
    blib::SkeletonAnimation* m_finger = nullptr;
    blib::Sprite* m_ready = nullptr;
    int m_fieldZ = 2;
    std::vector<blib::RefPtr<TrackBall>> m_dots;      // on screen, front first
    std::vector<blib::RefPtr<TrackBall>> m_dotPool;   // off screen, for reuse
    Stopwatch m_stopwatch;

    // --- Stage modes, timers and board movement (private) ---
    void endLevel(bool won);
    void flashDangerLine();
    void addDangerLine();
    void setDangerLineState(int s);
    void showTimeTip(unsigned seconds);
    // A bubble of a wheel's ring on its way to cell `to`.
    struct WheelMove {
        blib::RefPtr<BLIB> bubble;
        RC to;
    };
    std::vector<RC> wheelRing(const BLIB& wheel) const;
    std::vector<WheelMove> turnRing(BLIB* wheel, const std::vector<RC>& ring, bool clockwise);
    void handBackFromWheel(BLIB* wheel, const std::vector<WheelMove>& moves);
    void followTopNextFrame(float fieldY);
    bool m_shaken = false;

    // --- Items in battle (private) ---
    void addItemButtons();
    void addApronParts();
    void addCapParts();
    void addContinueBlibs();
    bool isItemLocked(int item) const;
    void closeCoverCaps();
    class Items;  // what the items do to the level, for the item rules
    std::array<blib::Node*, 6> m_itemBtns{};
    // The first and fifth bin caps, which the "Cover" item closes.
    std::array<blib::Node*, 2> m_coverCaps{};

    // --- Level end, result and pause (private) ---
    enum class Launch { Shot, Bin };
    // Sends the listed bubbles up one every 0.1 s; the level takes over the references in `list`.
    void launchBlibs(const std::vector<BLIB*>& list, Launch kind);
    void launchOne(BLIB* bubble, blib::Vec2 from, size_t i, size_t n, Launch kind);
    void recordResult();
    // A won level's remaining board falls before the bonus phase.
    void dropRestOfBoard();
    // Event 1: the pause and result pages are handed this level as they open.
    void handPage(int tag);
    bool m_leaving = false;
    std::vector<bool> m_entryItems;  // the level is being left, to the home map or for a replay
};
