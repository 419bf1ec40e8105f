#include "game/battle/Battle.h"
#include "game/battle/LevelWorld.h"

#include <cstdio>
#include <memory>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonBatchNode.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/MenuItem.h"
#include "game/battle/TrackBall.h"
#include "game/board/BLIB.h"
#include "game/board/HexGrid.h"
#include "game/board/Stage.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "game/ui/Pages.h"

using blib::Vec2;

bool Battle::isRePlay = false;
unsigned Battle::s_destroyed = 0;

namespace {
constexpr float kSubStep = 1.0f / 180.0f;
constexpr float kWallHeights = 8;  // the side walls' height in layer heights: above any board's top row
const blib::PhysicsMaterial kEdgeMaterial(0.1f, 1.0f, 0.0f);
constexpr float kEdgeThickness = 1.0f;

// Bin geometry: the floors run from (x_i, 0) to p_i on a node 80 units under the layer.
constexpr float kBinX[10] = {20, 116, 154, 240, 272, 348, 382, 468, 506, 598};
constexpr Vec2 kBinP[10] = {{1, 100},   {132, 90}, {132, 90}, {255, 80}, {258, 63},
                            {360, 63},  {364, 80}, {486, 90}, {486, 90}, {612, 100}};

const char* const kSounds[] = {
    "m_battle.mp3",  "s_hit_0.mp3",   "s_readygo.mp3",   "s_shoot.mp3",      "s_save.mp3",     "s_it_bomb.mp3",
    "s_penetrate.mp3", "s_revive.mp3", "s_rolling.mp3",  "s_topping.mp3",    "s_warning.mp3",  "s_win.mp3",
    "s_fail.mp3",    "s_countdown.mp3", "s_flash.mp3",   "s_iron.mp3",       "s_glass.mp3",    "s_hit_bottom.mp3",
    "s_blow.mp3",    "s_blow_1.mp3",  "s_blow_2.mp3",    "s_blow_3.mp3",     "s_blow_n.mp3",   "s_clear_ribbon.mp3",
    "s_dyeing.mp3",  "s_add_score.mp3", "s_swap.mp3",    "s_color.mp3",      "s_buf_clear.mp3"};
const char* const kSkeletons[] = {
    "e_top_deck.json", "e_win1.json", "e_win3.json",   "e_1.json",      "e_3.json",       "e_boardupgrade.json",
    "e_butfly.json",   "e_cap.json",  "e_chain.json",  "e_failure1.json", "e_failure2.json", "e_fallbottom.json",
    "e_finger.json",   "e_flash.json", "e_flash2.json", "e_flash3.json", "e_line.json",    "e_shared.json",
    "e_star.json"};

blib::Director* director() { return blib::Director::getInstance(); }
}  // namespace

Battle::Battle() : m_outside(&LevelWorld::game()) {}

Battle::~Battle() {
    char name[64];
    std::snprintf(name, sizeof name, "Battle-%u-%u.log", stage ? static_cast<unsigned>(stage->proto.id) : 0u,
                  s_destroyed++);
    m_stopwatch.flush(name);
    Helper::unregEventListener(this, 0);
    clear();
    delete stage;
}

blib::Scene* Battle::scene(Stage* stage, bool) {
    blib::PhysicsScene* scene = blib::PhysicsScene::create();
    scene->setSceneName("battle");
    scene->getPhysicsWorld()->setGravity(Vec2(0, -1200));
    // The entry callback runs again whenever a scene above this one goes; the level opens once.
    auto opened = std::make_shared<bool>(false);
    scene->setOnEnterCallback([stage, opened] {
        if (*opened) return;
        *opened = true;
        Battle* layer = Pages::getInstance()->open<Battle>(PAGE_BATTLE);
        if (!layer) {
            delete stage;
            return;
        }
        layer->stage = stage;
        layer->initStage();
        layer->initWaitBLIB();
        layer->startOpening();
    });
    return scene;
}

Battle* Battle::in(const blib::Scene* scene) {
    if (!scene) return nullptr;
    const auto& children = scene->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* level = dynamic_cast<Battle*>(*it)) return level;
    return nullptr;
}

void Battle::load() {
    Helper::initFightBlibEffFrames();
    blib::ParticleSystem::preload("fx_2.plist");
    blib::ParticleSystem::preload("fx_3.plist");
    for (const char* file : kSounds) LevelWorld::game().cacheSound(file);
    blib::SkeletonAtlas* atlas = Helper::getFightAtlas();
    for (const char* file : kSkeletons) Helper::addSpine(file, atlas, nullptr);
}

bool Battle::init() {
    if (!blib::Layer::init()) return false;
    load();
    auto* scene = dynamic_cast<blib::PhysicsScene*>(director()->getRunningScene());
    m_world = scene ? scene->getPhysicsWorld() : nullptr;

    Pages::getInstance()->reg(PAGE_BATTLE, this);
    adjustRegionSize();
    buildPhysicsTable();
    schedule([this](float dt) { apronAction(dt); }, "apron");
    buildLauncher();
    buildHud();

    auto* touch = blib::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [this](blib::Touch* t, void*) { return onTouchBegan(convertToNodeSpace(t->getLocation())); };
    touch->onTouchMoved = [this](blib::Touch* t, void*) { onTouchMoved(convertToNodeSpace(t->getLocation())); };
    touch->onTouchEnded = [this](blib::Touch* t, void*) { onTouchEnded(convertToNodeSpace(t->getLocation())); };
    touch->onTouchCancelled = [this](blib::Touch*, void*) { cancelTouch(); };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // A fixed step per frame: a slow frame slows the flight rather than letting a fast shot skip a bubble.
    schedule([this](float) { stepPhysics(); }, "physics");

    // A level entered without the stage-entry dialog (the command line's --level, tests) has no item chosen.
    m_entryItems.assign(3, false);
    // The dump's key is registered at launch by the file that writes it; naming it here links that file in.
    dumpKeyRegistered();
    return true;
}

void Battle::onEnter() {
    blib::Layer::onEnter();
    if (m_world && !m_contactListener)
        m_contactListener = m_world->addContactListener([this](blib::PhysicsContact& c) { return onContact(c); });
}

void Battle::onExit() {
    // The world goes with the scene, which may go before this layer does.
    if (m_world && m_contactListener) m_world->removeContactListener(m_contactListener);
    m_contactListener = 0;
    Helper::unregEventListener(this, 0);
    blib::Layer::onExit();
}

void Battle::stepPhysics() {
    if (!m_world) return;
    for (int i = 0; i < kPhysicsSubSteps; ++i) {
        m_world->step(kSubStep);
        dockAtCeiling();
    }
    countFallenOffScreen();
    tipOffBalancedFallers();
}

// Every frame: a falling bubble that comes down exactly on a bin wall's top end can stay balanced there,
// and the level's end would wait for it for ever. At rest on a wall's end, it is pushed off it, away from
// the layer's middle, into a bin.
void Battle::tipOffBalancedFallers() {
    if (fallingIds.empty() || !m_world) return;
    constexpr float kAtRest = 1;        // units per second
    constexpr float kPush = 60;         // units per second, sideways
    constexpr float kFloorsY = -80;     // the bin floors' node, under the layer
    for (blib::PhysicsBody* body : m_world->getBodies()) {
        if (body->getTag() != BLIB::TAG_CLEARED && body->getTag() != BLIB::TAG_BONUS) continue;
        if (body->getVelocity().length() > kAtRest) continue;
        const Vec2 at = fromWorld(body->getPosition());
        for (const Vec2& p : kBinP) {
            if (at.distance(Vec2(p.x, p.y + kFloorsY)) > kCellRadius + 2) continue;
            body->setVelocity(Vec2(at.x < W / 2 ? -kPush : kPush, 0));
            break;
        }
    }
}

void Battle::apronAction(float) {
    float x = m_apron->getPositionX();
    const blib::Node* slice = m_apron->getChildByTag(1);
    const float w = slice ? slice->getContentSize().width : 0.0f;
    if (x + w > W) {
        x = W - w;
        apronSpeed = -apronSpeed;
    } else if (x < 0) {
        x = 0;
        apronSpeed = -apronSpeed;
    }
    m_apron->setPositionX(x + apronSpeed);
}

void Battle::clear() {
    if (stage) stage->clearAll();
}

Vec2 Battle::toWorld(Vec2 p) const { return convertToWorldSpace(p); }
Vec2 Battle::fromWorld(Vec2 p) const { return convertToNodeSpace(p); }

void Battle::adjustRegionSize() {
    const blib::Size win = director()->getWinSize();
    setIgnoreAnchorPointForPosition(false);
    setContentSize(blib::Size(W, H));
    setAnchorPoint(Vec2(0.5f, 1.0f));
    setPosition(win.width / 2, win.height - 82);
}

void Battle::addEdge(blib::Node* node, Vec2 a, Vec2 b, int tag, uint32_t category, uint32_t contact,
                     uint32_t collision) {
    blib::PhysicsBody* body = blib::PhysicsBody::createEdgeSegment(a, b, kEdgeMaterial, kEdgeThickness);
    body->setTag(tag);
    body->setCategoryBitmask(category);
    body->setContactTestBitmask(contact);
    body->setCollisionBitmask(collision);
    body->setNode(node);
    if (m_world) m_world->addBody(body);
}

void Battle::buildPhysicsTable() {
    // The side walls reach far above the layer: at the level's end a board taller than the screen falls
    // from rows above it, and with their sideways speeds those bubbles would clear walls of the layer's
    // height and fall past the bins. Nothing else rises above the layer (a shot docks at the ceiling).
    const float wallTop = H * kWallHeights;
    blib::Node* left = Helper::addNode(this, Vec2(0, 0));
    addEdge(left, Vec2(0, 0), Vec2(0, wallTop), TAG_WALL, 3, 3, 3);
    blib::Node* right = Helper::addNode(this, Vec2(W, 0));
    addEdge(right, Vec2(0, 0), Vec2(0, wallTop), TAG_WALL, 3, 3, 3);
    m_top = Helper::addNode(this, Vec2(0, H));
    blib::Sprite* bar = Helper::addSprite(m_top, "top_bar", Vec2(0, 0), Vec2(0, 0));
    bar->setTag(1);
    // Shots (1) and the bonus phase's bubbles (4) bounce off the top edge; falling bubbles (2) never meet
    // it: those of a board taller than the screen fall through it from the rows above, and one that met
    // it on the way would stay on top of it for ever, with the level's end waiting for it.
    addEdge(m_top, Vec2(0, 0), Vec2(W, 0), TAG_EDGE, 5, 5, 5);
    blib::Node* bottom = Helper::addNode(this, Vec2(0, 0));
    addEdge(bottom, Vec2(0, 0), Vec2(W, 0), TAG_EDGE, 3, 3, 0);

    m_apron = Helper::addNode(this, Vec2(0, 41));
    blib::PhysicsBody* apron = blib::PhysicsBody::createEdgeBox(blib::Size(70, 23), kEdgeMaterial, kEdgeThickness,
                                                                Vec2(35, 10));
    apron->setTag(TAG_APRON);
    apron->setCategoryBitmask(3);
    apron->setContactTestBitmask(3);
    apron->setCollisionBitmask(3);
    apron->setNode(m_apron);
    if (m_world) m_world->addBody(apron);
    apron->setEnabled(false);
    m_apron->setVisible(false);
    m_apron->setTag(0);

    blib::Node* floors = Helper::addNode(this, Vec2(0, -80));
    for (int i = 0; i < 10; ++i) addEdge(floors, Vec2(kBinX[i], 0), kBinP[i], TAG_BIN, 2, 0, 2);
    for (int k = 1; k <= 5; ++k) {
        blib::Node* sensor = Helper::addNode(this, Vec2(kBinX[2 * k - 2] + 1, -90));
        addEdge(sensor, Vec2(0, 0), Vec2(kBinX[2 * k - 1] - kBinX[2 * k - 2] - 1, 0), TAG_SENSOR + k - 1, 2, 2, 0);
    }
    for (int k = 1; k <= 5; ++k) {
        const Vec2 from = kBinP[2 * k - 2], to = kBinP[2 * k - 1];
        const float a = k <= 2 ? 10.0f : -10.0f, b = k <= 2 ? 0.0f : 5.0f;
        blib::Node* cap = Helper::addNode(this, Vec2(from.x + 1, to.y - 70));
        cap->setName("cap");
        addEdge(cap, Vec2(0, a), Vec2(to.x - from.x - 1, b), TAG_BIN, 2, 0, 2);
        if (m_world)
            if (blib::PhysicsBody* body = m_world->getBodyOf(cap)) body->setEnabled(false);
        cap->setVisible(false);
    }
}

void Battle::buildLauncher() {
    // The bottom frame over the bins.
    Helper::addSprite(this, "f_bottom_2", Vec2(308, 35), Vec2(0.5f, 1.0f))->setLocalZOrder(1);
    Helper::addSprite(this, "f_bottom_1", Vec2(308, 35), Vec2(0.5f, 1.0f))->setLocalZOrder(100);

    m_shooter = Helper::addNode(this, S);
    m_shooter->setLocalZOrder(2);
    m_shooterSprite = Helper::addSprite(m_shooter, "f_shooter_1", Vec2(0, 20), Vec2(0.5f, 0.0f));
    m_shooterSprite->setTag(1);
    Helper::addSprite(m_shooter, "f_shooter_2", Vec2(0, 0));
    for (int i = 0; i < 2; ++i) {
        m_claws[i] = Helper::addNode(m_shooter, Vec2(0, 0));
        m_claws[i]->setLocalZOrder(1);
        blib::Sprite* claw = Helper::addSprite(m_claws[i], "f_shooter_a", Vec2(i == 0 ? -50.0f : 50.0f, 0));
        claw->setFlippedX(i == 1);
    }
    Helper::addSprite(this, "f_shooter_b", Vec2(320, 50))->setLocalZOrder(1);
    blib::Sprite* small = Helper::addSprite(this, "f_shooter_b", Vec2(230, 26));
    small->setScale(0.5f);
    small->setLocalZOrder(1);
    m_swapArrow = Helper::addSprite(this, "arrow_chg", N);
    m_swapArrow->setLocalZOrder(100);
    m_swapArrow->setAmbient(true);

    const std::pair<const char*, Vec2> items[] = {{"p.0", N}, {"p.1", S}};
    for (const auto& [frame, pos] : items) {
        auto onClick = [this](blib::Ref* sender) { onClickSwitch(sender); };
        blib::MenuItem* item = blib::MenuItem::createWithFrame(frame, onClick);
        if (!item) item = blib::MenuItem::create(blib::Size(56, 56), onClick);
        item->setAnchorPoint(Helper::kMiddle);
        item->setPosition(pos);
        addChild(item, 2);
    }
}

void Battle::buildHud() {
    blib::Sprite* border = Helper::addSprite(this, "f_border", Vec2(0, 420), Vec2(1.0f, 0.5f));
    border->setFlippedX(true);
    Helper::addSprite(this, "f_border", Vec2(W, 420), Vec2(0.0f, 0.5f));
    Helper::addSprite(this, "f_top", Vec2(308, 815), Vec2(0.5f, 0.0f))->setLocalZOrder(102);
    blib::Sprite* bottom = Helper::addSprite(this, "f_bottom", Vec2(308, 0));
    bottom->setPositionY(-bottom->getContentSize().height / 2 - 22);
    bottom->setLocalZOrder(103);

    blib::Sprite* pause = Helper::addSprite(this, "bt_pause", Vec2(-10, 875), Vec2(0.0f, 0.5f));
    pause->setLocalZOrder(103);
    blib::MenuItem* pauseHit = blib::MenuItem::create(pause->getContentSize(), [this](blib::Ref* s) { onClickPause(s); });
    pauseHit->setAnchorPoint(Helper::kMiddle);
    pauseHit->setPosition(Vec2(pause->getContentSize().width / 2, pause->getContentSize().height / 2));
    pause->addChild(pauseHit);

    Helper::addSpr9(this, "s_score", blib::Rect(20, 20, 2, 2), blib::Size(129, 42), Vec2(128, 877))
        ->setLocalZOrder(103);
    m_scoreLabel = Helper::addLabelNum(this, "0", Vec2(128, 873), 5);
    m_scoreLabel->setSpacing(-5);
    m_scoreLabel->setLocalZOrder(103);

    m_scoreBar = Helper::addSprite(this, "bar.bg", Vec2(328, 881));
    m_scoreBar->setLocalZOrder(102);
    const blib::Size barSize = m_scoreBar->getContentSize();
    m_barFill = blib::LoadingBar::create("bar.fg", blib::TextureResType::PLIST, 0);
    m_barFill->setPosition(Vec2(barSize.width / 2, barSize.height / 2));
    m_scoreBar->addChild(m_barFill);
    m_barWidth = m_barFill->getContentSize().width;
    if (blib::SkeletonAnimation* star = Helper::addSpine("e_star.json", Helper::getFightAtlas(), m_scoreBar)) {
        star->setPosition(Vec2(10, barSize.height / 2));
        star->setVisible(false);
        star->setName("star");
    }
    blib::Sprite* stencil = blib::Sprite::createWithSpriteFrameName("bar.fg");
    blib::ClippingNode* clip = blib::ClippingNode::create(stencil ? stencil : blib::Sprite::create());
    clip->setPosition(Vec2(barSize.width / 2, barSize.height / 2));
    m_scoreBar->addChild(clip);
    if (blib::ParticleSystem* glow = blib::ParticleSystem::create("fx_3.plist")) {
        glow->setTag(1);
        glow->setAutoRemoveOnFinish(false);
        glow->setPosition(Vec2(-10 - barSize.width / 2, 0));
        clip->addChild(glow);
        m_barGlow = glow;
    }
    blib::Node* marks = Helper::addNode(m_scoreBar, Vec2(0, 0));
    for (auto& mark : m_starMarks) mark = Helper::addSprite(marks, "top_deck.b", Vec2(0, 7));

}
