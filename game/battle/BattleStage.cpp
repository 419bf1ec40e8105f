// The level's set-up from its stage and the opening that ends with the player's first aim.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/battle/Battle.h"
#include "game/battle/LevelWorld.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/PageTag.h"
#include "game/ui/Pages.h"

using blib::Vec2;

namespace {
constexpr int kSkeletonCapacity = 6000;

blib::Director* director() { return blib::Director::getInstance(); }

std::string format(const char* pattern, unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The objective panel: 700 units wide at most, from 150 below the view's centre to above its titles.
constexpr float kAimPanelWidth = 700, kAimPanelBottom = -150, kAimPanelTop = 222;
constexpr float kGoalSpacing = -2;

LabelNum* hudLabel(blib::Node* parent, const std::string& text, Vec2 pos, int style, float spacing) {
    LabelNum* label = Helper::addLabelNum(parent, text, pos, style);
    label->setSpacing(spacing);
    return label;
}

// A one-by-one listener on `layer` that claims every touch; `swallow` keeps it from the level below.
blib::EventListenerTouchOneByOne* claimTouches(blib::Node* layer, bool swallow, std::function<void()> ended) {
    auto* listener = blib::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    listener->onTouchBegan = [](blib::Touch*, void*) { return true; };
    listener->onTouchEnded = [ended = std::move(ended)](blib::Touch*, void*) { ended(); };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
    return listener;
}
}  // namespace

void Battle::initStage() {
    if (!stage) return;
    const STAGE_PROTO& proto = stage->proto;
    if (proto.guide != 0) blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("guide.plist");
    addBackground();
    addPrompt();
    addBoardNodes();
    addComboDisplay();
    placeBoard();

    if (proto.shots == 0) {
        m_shotsIcon->setVisible(false);
        m_shotsLabel->setVisible(false);
    } else {
        shotsLeft = static_cast<int8_t>(proto.shots);
        m_shotsLabel->setString(std::to_string(shotsLeft));
    }
    if (proto.starScores.size() >= 3 && proto.starScores[2] > 0)
        for (size_t i = 0; i < 3; ++i)
            m_starMarks[i]->setPositionX(static_cast<float>(proto.starScores[i]) / proto.starScores[2] * m_barWidth);

    if (proto.mode == MODE_DOWNING) {
        addDangerLine();
    } else if (proto.mode == MODE_TIMING) {
        timeLeft = proto.goal;
        m_shotsIcon->setVisible(false);
        m_shotsLabel->setVisible(false);
        m_timeLabel->getParent()->setVisible(true);
        m_timeLabel->setString(std::to_string(static_cast<unsigned>(timeLeft)));
    }
    addGoalDisplay();
    addItemButtons();
}

// The stage's bubbles on the board node, and a butterfly over each cell of the top row (seen where the
// cell is empty).
void Battle::placeBoard() {
    const auto type = static_cast<FirstRowType>(stage->proto.firstRowType);
    blib::SkeletonAtlas* atlas = Helper::getFightAtlas();
    for (uint16_t r = 0; r < stage->grid.size(); ++r) {
        // A stage row may define more cells than its row has; the cell positions end at the row's end.
        const size_t width = std::min<size_t>(stage->grid[r].size(), getMaxCol(r, type) + 1);
        for (uint16_t c = 0; c < width; ++c) {
            const Vec2 p = getLPosByRC(r, c, m_grid, type);
            if (r == 0) {
                blib::SkeletonAnimation* fly = Helper::addSpine("e_butfly.json", atlas, m_grid);
                if (fly) {
                    fly->setScale(0.8f);
                    fly->setPosition(p);
                    fly->setVisible(stage->grid[r][c] == nullptr);
                    if (fly->isVisible()) fly->setAnimation(0, "idle", true);
                }
                m_butterflies.push_back(fly);
            }
            BLIB* bubble = stage->grid[r][c];
            if (!bubble) continue;
            bubble->setPosition(p);
            bubble->setBuff(bubble->proto.buff);
            bubble->remPhysicsBody();
            addBlib(bubble, p);
            bubble->release();  // the board node holds it now
        }
    }
    m_dockEffect = Helper::addSpine("e_1.json", atlas, m_grid);
    if (m_dockEffect) m_dockEffect->setVisible(false);
}

// The goal's icon and counter at the top right.
void Battle::addGoalDisplay() {
    m_goalIcon = Helper::addSprite(this, stage->proto.mode == MODE_SAVING ? "p.7" : "qr.2", Vec2(498, 880));
    m_goalIcon->setLocalZOrder(111);
    Helper::addSpr9(this, "s_score", blib::Rect(20, 20, 2, 2), blib::Size(100, 42), Vec2(563, 880))
        ->setLocalZOrder(110);
    // Our glyphs fill their cells: at -10 the "/" ran into the first digit of the goal.
    m_goalLabel = hudLabel(this, "", Vec2(563, 880), 0, kGoalSpacing);
    m_goalLabel->setScale(0.8f);
    m_goalLabel->setLocalZOrder(110);
    updateGoalLabel();
}

// "done/total": the rescue mode counts the targets whose pictures have reached the goal icon; the other
// modes count the top row's bubbles cleared, from topCount, which every clear and every dock in row 0
// changes.
void Battle::updateGoalLabel() {
    if (!m_goalLabel || !stage) return;
    const STAGE_PROTO& proto = stage->proto;
    unsigned total = proto.goal, done = stage->rescued;
    if (proto.mode != MODE_SAVING) {
        if (proto.mode == MODE_TIMING || proto.mode == MODE_DOWNING)
            total = proto.rows.empty() ? 0 : static_cast<unsigned>(proto.rows[0].size());
        done = total >= stage->topCount ? total - stage->topCount : 0u;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", done, total);
    m_goalLabel->setString(text);
}

void Battle::addBackground() {
    const blib::Size win = director()->getWinSize();
    const unsigned bg = stage->proto.background;
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(format("b_%u.plist", bg));
    m_background[0] = Helper::addSprite(this, format("b_%u_a", bg), fromWorld(Vec2(win.width / 2, win.height)),
                                        Vec2(0.5f, 1.0f));
    m_background[0]->setLocalZOrder(-1);
    m_background[1] = Helper::addSprite(this, format("b_%u_b", bg),
                                        fromWorld(Vec2(win.width / 2, win.height - 1136)), Vec2(0.5f, 0.0f));
    m_background[1]->setLocalZOrder(0);
}

void Battle::addPrompt() {
    blib::Sprite* prompt = Helper::addSprite(m_background[1], "prompt_bg", Vec2(150, 330));
    m_shotsIcon = Helper::addSprite(prompt, "to_ball", Vec2(100, 135));
    m_shotsLabel = hudLabel(prompt, "0", Vec2(110, 110), 5, 0);
    m_shotsLabel->setRotation(-10);
    m_shotsLabel->setScale(0.7f);
    // The clock of timed stages stands on the same spot, shown only in those stages.
    blib::Node* time = Helper::addNode(prompt, Vec2(0, 0));
    time->setVisible(false);
    Helper::addSprite(time, "to_time", Vec2(100, 135));
    m_timeLabel = hudLabel(time, "0", Vec2(110, 110), 5, -2);
    m_timeLabel->setLocalZOrder(110);
    m_timeLabel->setRotation(-10);
    m_timeLabel->setScale(0.7f);
}

void Battle::addBoardNodes() {
    m_field = Helper::addNode(this, Vec2(W / 2, H));
    m_field->setAnchorPoint(Vec2(0.5f, 1.0f));
    m_field->setIgnoreAnchorPointForPosition(false);
    const size_t rows = stage->grid.size();
    m_field->setContentSize(blib::Size(W, rows == 0 ? kCellPitch : (rows - 1) * kRowPitch + kCellPitch));
    m_field->setLocalZOrder(2);
    m_grid = Helper::addNode(this, Vec2(0, H));
    m_grid->setContentSize(blib::Size(W, 1));
    m_grid->setLocalZOrder(2);
    for (auto& batch : m_effects) {
        batch = blib::SkeletonBatchNode::create(kSkeletonCapacity);
        batch->setContentSize(blib::Size(W, 1));
        batch->setPosition(Vec2(0, H));
        addChild(batch, 2);
    }
}

void Battle::addComboDisplay() {
    const blib::Size win = director()->getWinSize();
    m_comboNode = Helper::addNode(this, fromWorld(Vec2(win.width * 0.45f, win.height * 0.3f)));
    m_comboNode->setScale(0.8f);
    m_comboNode->setCascadeOpacityEnabled(true);
    m_comboNode->setOpacity(0);
    m_comboNode->setLocalZOrder(1000);
    blib::Sprite* title = Helper::addSprite(m_comboNode, "blib_combo");
    title->setTag(0);
    LabelNum* count = Helper::addLabelNum(m_comboNode, "0", Vec2(title->getContentSize().width / 2, -5), 4);
    count->setScale(1.6f);
    count->setTag(1);
    count->setAnchorPoint(Vec2(0.0f, 0.5f));
    m_comboBanner = Helper::addSprite(Helper::getNotificationNode(), "combo_1", Vec2(win.width / 2, win.height * 0.6f));
    m_comboBanner->setOpacity(0);
}

void Battle::reorderBlibContainers(int z) {
    for (blib::Node* n : {m_field, m_grid, static_cast<blib::Node*>(m_effects[0]), static_cast<blib::Node*>(m_effects[1])})
        if (n) n->setLocalZOrder(z);
}

// Entering the level: at once for a replay, otherwise once the cloud transition has closed (event 17).
void Battle::startOpening() {
    if (isRePlay) {
        enterGame();
        return;
    }
    m_block = Helper::addBlockLyr(this);
    m_block->setLocalZOrder(999);
    Helper::regEventListener(EVT_CLOUD_DONE, [this](blib::EventCustom*) {
        Helper::unregEventListener(this, EVT_CLOUD_DONE);
        enterGame();
        removeBlock();
    }, this);
}

void Battle::removeBlock() {
    if (m_block) m_block->removeFromParent();
    m_block = nullptr;
}

void Battle::enterGame() {
    entered = true;
    m_outside->missionBegun(stage ? stage->proto.id : 0);
    registerEvents();
    m_outside->playMusic("m_battle.mp3");
    started = false;
    // The stage-entry dialog stays registered under the level it started and keeps its choice, made before
    // the cloud closed; a replay's level is handed the recorded one.
    m_outside->entryItemSelection(m_entryItems);
    // A chosen item marks its button used as it is applied (useItem); one whose stock is empty is not.
    for (size_t i = 0; i < m_entryItems.size(); ++i)
        if (m_entryItems[i]) useItem(static_cast<int>(i), true);
    readyToStart(false);
}

void Battle::readyToStart(bool restart) {
    resultShown = false;
    m_ready = Helper::addSprite(this, "f_ready", Vec2(W / 2, H / 2));
    m_ready->setOpacity(0);
    m_ready->setLocalZOrder(110);
    blib::LayerColor* swallow = Helper::addBlockLyr(this);
    swallow->setLocalZOrder(999);
    m_fieldZ = m_field ? m_field->getLocalZOrder() : 2;
    reorderBlibContainers(100);

    state = PREPARING;
    initWaitBLIB();

    blib::RefPtr<blib::LayerColor> swallowRef(swallow);
    Helper::regEventListener(EVT_OPENING_STEP_DONE, [this, swallowRef](blib::EventCustom*) {
        Helper::unregEventListener(this, EVT_OPENING_STEP_DONE);
        m_outside->playSound("s_readygo.mp3");
        m_swapArrow->stopAllActions();
        m_swapArrow->runAction(blib::RepeatForever::create(blib::Sequence::create(
            {blib::RotateBy::create(6.0f, -1080), blib::FadeOut::create(0.3f), blib::DelayTime::create(2.0f),
             blib::FadeIn::create(0.3f)})));
        blib::Sprite* ready = m_ready;
        ready->runAction(blib::Sequence::create(
            {blib::FadeIn::create(0.5f), blib::DelayTime::create(0.5f), blib::CallFunc::create([ready] {
                 ready->setSpriteFrame(std::string("f_go"));
             }),
             blib::ScaleTo::create(0.15f, 1.2f), blib::ScaleTo::create(0.2f, 1.0f), blib::DelayTime::create(1.0f),
             blib::CallFunc::create([this, swallowRef] {
                 reorderBlibContainers(m_fieldZ);
                 if (m_background[0]) m_background[0]->runAction(blib::FadeTo::create(0.2f, 230));
                 swallowRef->removeFromParent();
                 m_ready->removeFromParent();
                 m_ready = nullptr;
                 start();
             })}));
    }, this);

    // The body window grows from the bottom row up; on a restart the rows above it lose theirs first (a
    // descent that ended gave every row a body).
    const uint16_t bottomRow = rowCount() > 0 ? static_cast<uint16_t>(rowCount() - 1) : 0;
    if (restart) updateBodyWindow(m_firstBodyRow, bottomRow);
    m_firstBodyRow = bottomRow;
    resizeStage([this, restart] {
        if (restart)
            Helper::fireEvent(EVT_OPENING_STEP_DONE);
        else
            showWizard();
    });
}

void Battle::showWizard() {
    const STAGE_PROTO& proto = stage->proto;
    if (proto.guide == 0 && proto.id >= 3) {
        showAimView();
        return;
    }
    const Vec2 centre(W / 2, H / 2);
    m_dimmer = blib::LayerColor::create(blib::Color4B{0, 0, 0, 0});
    m_dimmer->setContentSize(director()->getWinSize());
    m_dimmer->setPosition(fromWorld(Vec2(0, 0)));
    addChild(m_dimmer, 1000);
    blib::Node* node = Helper::addNode(this, centre - Vec2(1000, 0));
    node->setLocalZOrder(1000);
    if (proto.guide == 0) {
        // The first two stages have no guide picture: the dark layer stays for the objective view.
        node->removeFromParent();
        showAimView();
        return;
    }
    m_dimmer->setOpacity(200);
    const unsigned g = proto.guide;
    Helper::addSprite(node, "g_frame");
    Helper::addSprite(node, format("g_%u", g), Vec2(0, 170));
    for (int side = 0; side < 2; ++side) {
        blib::Sprite* bg = Helper::addSprite(node, "wizard_bg_1");
        const float w = bg->getContentSize().width;
        const Vec2 at(side == 0 ? -(w / 2) - 10 : w / 2 + 10, -50);
        bg->setPosition(at);
        Helper::addSprite(node, format(side == 0 ? "g_%u_1" : "g_%u_2", g), at);
    }
    node->runAction(blib::Sequence::create({blib::MoveBy::create(0.2f, Vec2(1100, 0)),
                                            blib::MoveBy::create(0.1f, Vec2(-100, 0))}));
    blib::RefPtr<blib::Node> guide(node);
    auto* listener = claimTouches(m_dimmer, true, [] {});
    listener->onTouchEnded = [this, guide](blib::Touch*, void*) {
        guide->removeFromParent();
        blib::LayerColor* dimmer = m_dimmer;
        m_dimmer = nullptr;
        // Removing the layer from inside its own listener is deferred by the dispatcher.
        dimmer->removeFromParent();
        showAimView();
    };
}

// The objective view: the mode's goal over a dark layer, until the player's tap; the first two stages
// then show the finger hint.
void Battle::showAimView() {
    blib::LayerColor* dark = objectiveDimmer();
    blib::Node* view = Helper::addNode(this, Vec2(W / 2, H / 2));
    view->setLocalZOrder(1000);
    view->setCascadeOpacityEnabled(true);
    view->setOpacity(0);
    view->runAction(blib::FadeIn::create(0.5f));
    addObjectiveNumbers(view);
    addObjectivePanel(view);

    blib::RefPtr<blib::Node> viewRef(view);
    auto* listener = blib::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](blib::Touch*, void*) { return true; };
    listener->onTouchEnded = [this, viewRef, listener](blib::Touch*, void*) {
        if (!viewRef->getParent()) {
            // The finger hint's second touch.
            dismissFingerHint();
            return;
        }
        viewRef->removeFromParent();
        Helper::fireEvent(EVT_OPENING_STEP_DONE);
        objectiveDismissed(listener);
    };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, dark);
}

// The guide's dark layer stays for the objective view; without a guide it gets one of its own.
blib::LayerColor* Battle::objectiveDimmer() {
    if (!m_dimmer) {
        m_dimmer = blib::LayerColor::create(blib::Color4B{0, 0, 0, 0});
        m_dimmer->setContentSize(director()->getWinSize());
        m_dimmer->setPosition(fromWorld(Vec2(0, 0)));
        addChild(m_dimmer, 1000);
    }
    m_dimmer->setOpacity(100);
    return m_dimmer;
}

// The shots (or a timed stage's seconds) and the top-row mode's goal, where each mode's text leaves room.
void Battle::addObjectiveNumbers(blib::Node* view) {
    const STAGE_PROTO& proto = stage->proto;
    auto number = [view](unsigned value, Vec2 at, int style) {
        LabelNum* label = Helper::addLabelNum(view, std::to_string(value), at, style);
        label->setSpacing(-5);
        label->setLocalZOrder(100);
    };
    const unsigned shots = static_cast<unsigned>(shotsLeft);
    switch (proto.mode) {
    case MODE_TOPING:
        number(shots, Vec2(-180, 0), 2);
        number(proto.goal, Vec2(120, 0), 0);
        break;
    case MODE_TIMING:
        number(static_cast<unsigned>(timeLeft), Vec2(-170, 0), 2);
        break;
    case MODE_DOWNING:
        number(shots, Vec2(-165, 0), 2);
        break;
    default:
        number(shots, Vec2(-100, 0), 2);
        break;
    }
}

void Battle::addObjectivePanel(blib::Node* view) {
    struct Look {
        const char* title;
        const char* text;
    };
    static constexpr Look kLooks[] = {{"f_aim_1", "ta_1"}, {"f_aim_2", "ta_2"}, {"f_aim_3", "ta_3"}, {"f_aim_4", "ta_4"}};
    const StageMode mode = static_cast<StageMode>(stage->proto.mode);
    const Look look = kLooks[mode <= MODE_DOWNING ? static_cast<size_t>(mode) : 0u];
    // The panel spans the screen's width (700 ran past both edges) and rises above the mode's title and
    // "Your goal", so that its yellow top stripe runs over them instead of through "Your goal".
    const float panelWidth = std::min(kAimPanelWidth, director()->getWinSize().width);
    blib::Scale9Sprite* bg = Helper::addSpr9(view, "f_aim_bg", blib::Rect(1, 13, 1, 1),
                                             blib::Size(panelWidth, kAimPanelTop - kAimPanelBottom),
                                             Vec2(0, (kAimPanelTop + kAimPanelBottom) / 2));
    bg->setOpacity(150);
    bg->setLocalZOrder(0);
    Helper::addSprite(view, look.title, Vec2(-150, 175));
    Helper::addSprite(view, "ti_aim", Vec2(-150, 125));
    Helper::addSprite(view, look.text, Vec2(0, 0));
}

// The objective view went with the player's tap. The first two stages point a finger at what to do (the
// bottom row's second bubble, the next bubble to swap) and let the player aim through the clear layer;
// the others take the dark layer away.
void Battle::objectiveDismissed(blib::EventListenerTouchOneByOne* listener) {
    const uint16_t id = stage->proto.id;
    if (id != 1 && id != 2) {
        if (m_dimmer) m_dimmer->removeFromParent();
        m_dimmer = nullptr;
        return;
    }
    Vec2 at;
    if (id == 2) {
        const BLIB* next = m_launcher.next();
        at = (next ? m_grid->convertToNodeSpace(convertToWorldSpace(next->getPosition())) : Vec2()) + Vec2(10, -20);
    } else {
        const auto& last = stage->grid.empty() ? std::vector<BLIB*>() : stage->grid.back();
        int seen = 0;
        for (BLIB* b : last)
            if (b && ++seen == 2) at = b->getPosition();
        at = at + Vec2(20, -40);
    }
    m_finger = Helper::addFinger(m_grid, at);
    if (m_finger) m_finger->setLocalZOrder(2);
    if (m_finger) m_finger->setAmbient(true);
    if (m_dimmer) m_dimmer->setOpacity(0);
    listener->setSwallowTouches(false);
}

void Battle::dismissFingerHint() {
    if (m_finger) m_finger->removeFromParent();
    m_finger = nullptr;
    // The clear layer left under the hint goes with it (removing it from inside its own listener is
    // deferred by the dispatcher).
    if (m_dimmer) m_dimmer->removeFromParent();
    m_dimmer = nullptr;
}

void Battle::start() {
    shotsFired = 0;
    state = AIMING;
    if (stage && stage->proto.mode == MODE_TIMING) m_timeLabel->setString(std::to_string(static_cast<unsigned>(timeLeft)));
}

void Battle::registerEvents() {
    Helper::regEventListener(EVT_ITEMS_CHANGED, [this](blib::EventCustom*) {
        updateItemCounts();
        updateItemResAdd();
    }, this);
    Helper::regEventListener(EVT_ITEM_BOUGHT_IN_BATTLE, [this](blib::EventCustom* e) {
        useItem(static_cast<int>(eventValue(e->getUserData())), false);
    }, this);
    Helper::regEventListener(EVT_PAGE_OPENED, [this](blib::EventCustom* e) {
        const auto tag = static_cast<PAGE_TAG>(eventValue(e->getUserData()));
        if (tag == PAGE_PURCHASE_SINGLE) Pages::getInstance()->pause();
        handPage(tag);
    }, this);
    Helper::regEventListener(EVT_PAGE_CLOSED, [](blib::EventCustom* e) {
        if (static_cast<PAGE_TAG>(eventValue(e->getUserData())) == PAGE_PURCHASE_SINGLE) Pages::getInstance()->resume();
    }, this);
}
