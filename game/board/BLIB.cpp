/*
 * Builds a bubble from its prototype and keeps its pictures, physics body and score label in step
 * with its value and buff. Three child layers divide the pictures: the colour layer is rebuilt by
 * setValue, the foreground layer carries most buff pictures, and the background layer holds
 * chains, the burst picture and the score label. Named sprites are also kept in a map per layer,
 * which has to be cleared whenever the layer is. A bubble's life ends when the blow-up event names
 * it: onBlowUpDone lets the score label fly, then destory detaches the bubble from events, physics
 * and its parent.
 */
#include "game/progress/Accessibility.h"
#include "game/board/BLIB.h"

#include <algorithm>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/fx/Animate.h"
#include "engine/fx/Animation.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/platform/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

using blib::Sprite;
using blib::SpriteFrame;
using blib::Vec2;

namespace {
constexpr float kFrameDelay = 0.1f;
constexpr float kRadius = 28;
// Shared by the shrinking links, the moving chain skeletons and the fallback delay in clearBuff,
// so that they all finish together.
constexpr float kChainShrink = 0.3f;
constexpr float kScoreRise = 0.35f;
const blib::PhysicsMaterial kBubbleMaterial(0.1f, 0.7f, 0.0f);

using Frames = std::vector<SpriteFrame*>;

blib::Animation* animationOf(const Frames& frames) {
    return blib::Animation::createWithSpriteFrames(frames, kFrameDelay);
}

// An empty frame list (no sheet loaded) would make a zero-length loop that never yields.
void loopFrames(Sprite* sprite, const Frames& frames) {
    if (frames.empty()) return;
    sprite->runAction(blib::RepeatForever::create(blib::Animate::create(animationOf(frames))));
}

void repeatFrames(Sprite* sprite, const Frames& frames, float delay, bool randomDelay) {
    if (frames.empty()) return;
    Helper::repeatPlaySpriteAnim(sprite, blib::Animate::create(animationOf(frames)), delay, randomDelay);
}

// The frame list that an animated picture's first frame belongs to.
const Frames& framesOf(const std::string& firstFrame) {
    static const Frames none;
    // The map is built once but points at Helper's lists, so frames loaded into them later are
    // still seen. An unlisted name gets the empty list.
    static const std::map<std::string, const Frames*> lists = {
        {"e_2_run_0", &Helper::e_2_frames},
        {"e_blowup_run_0", &Helper::e_blowup_frames},
        {"e_dye1_run_0", &Helper::e_dye1_frames},
        {"e_dye2_run_0", &Helper::e_dye2_frames},
        {"e_dye3_run_0", &Helper::e_dye3_frames},
        {"e_fireball2_run_0", &Helper::e_fireball2_frames},
        {"e_flash3_run_0", &Helper::e_flash3_frames},
        {"e_glass_run_0", &Helper::e_glass_frames},
        {"e_invisible_run_0", &Helper::e_invisible_frames},
        {"e_lead_idle_0", &Helper::e_lead_frames},
        {"e_reflectlight_run_0", &Helper::e_reflectlight_frames},
        {"e_transparent_run_0", &Helper::e_transparent_frames},
    };
    auto found = lists.find(firstFrame);
    return found == lists.end() ? none : *found->second;
}

// A picture that is missing from the loaded sheets still gives a (blank) sprite, so that every named
// part exists whatever art is loaded.
Sprite* spriteOf(const std::string& frame) {
    if (Sprite* s = Sprite::createWithSpriteFrameName(frame)) return s;
    return Sprite::create();
}

blib::Node* newLayer(blib::Node* parent) {
    blib::Node* layer = blib::Node::create();
    layer->setCascadeOpacityEnabled(true);
    parent->addChild(layer);
    return layer;
}

// `frame` cut down to its first `length` units along its own width.
SpriteFrame* cropped(SpriteFrame* frame, float length) {
    blib::Rect r = frame->getRect();
    // A negative length gives zero width, and one beyond the picture keeps its full width: 700
    // asked of a picture 300 wide stays 300.
    r.size.width = std::clamp(length, 0.0f, r.size.width);
    return SpriteFrame::create(frame->getTexture(), r, frame->isRotated());
}
}  // namespace

bool isIndestructible(uint8_t value) {
    return value == VALUE_RESCUE || value == VALUE_STONE || value == VALUE_IRON || isWheelValue(value);
}

BLIB* BLIB::create(uint16_t id, const BLIB_PROTO& proto) {
    auto* b = new BLIB();
    if (!b->init(id, proto)) {
        // The object still holds the reference from new, so a failed init has to give it up here;
        // on success autorelease takes it over.
        b->release();
        return nullptr;
    }
    b->autorelease();
    return b;
}

BLIB::~BLIB() {
    // The physics world may hold the body longer than the bubble lives, so the body's pointer back
    // to this node is cleared.
    if (body) body->setNode(nullptr);
    if (blib::Director::exists()) Helper::unregEventListener(this, 0);
}

bool BLIB::init(uint16_t newId, const BLIB_PROTO& def) {
    if (!blib::Node::init()) return false;
    uint8_t shown = static_cast<uint8_t>(def.value);
    // Both kinds get an ordinary colour drawn as their value, while proto keeps the original. A
    // changer that draws 3 has value 3, and only proto.value still tells that it is a changer.
    if (def.value == VALUE_RANDOM_COLOUR || def.value == VALUE_CHANGER) shown = static_cast<uint8_t>(blib::Random::intRange(1, 5));
    id = newId;
    proto = def;
    row = static_cast<uint16_t>(def.row);
    col = static_cast<uint8_t>(def.col);

    setCascadeOpacityEnabled(true);
    // The layers must exist before setValue, which empties the colour layer and adds pictures to
    // it and to the background.
    bgLayer = newLayer(this);
    colorLayer = newLayer(this);
    fgLayer = newLayer(this);
    setValue(shown);
    // The changer's mark sits on the foreground layer, so it survives each recolouring: setValue
    // clears only the colour layer.
    if (def.value == VALUE_CHANGER) fgLayer->addChild(spriteOf(s_buffFrames[7]));

    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The body is only prepared here; addPhysicsBody puts it into a world once the bubble stands
    // in a scene that has one.
    body = blib::PhysicsBody::createCircle(kRadius, kBubbleMaterial);
    body->setTag(TAG_BOARD);
    body->setGroup(-1);
    body->setCategoryBitmask(1);
    body->setContactTestBitmask(1);
    body->setCollisionBitmask(1);
    body->setRotationEnable(false);
    body->setGravityEnable(false);
    body->setNode(this);

    // Wheels are drawn above other bubbles; setBuff lowers an anchored bubble to 1, beneath both.
    setLocalZOrder(isWheelValue(def.value) ? 3 : 2);

    scoreLabel = Helper::addLabelNum(bgLayer, "", Vec2(), 1, false);
    scoreLabel->setSpacing(-5);
    scoreLabel->setVisible(false);
    addPart(bgLayer, bgParts, "scoreBall", "s_score_ball")->setVisible(false);

    registerEvents();
    return true;
}

// The layer owns the sprite and the map holds a bare pointer, so code that removes the child must
// erase its entry as well.
Sprite* BLIB::addPart(blib::Node* layer, std::map<std::string, Sprite*>& parts, const std::string& name,
                      const std::string& frame, Vec2 pos) {
    Sprite* s = spriteOf(frame);
    s->setPosition(pos);
    s->setName(name);
    layer->addChild(s);
    parts[name] = s;
    return s;
}

void BLIB::addBlowup(const std::string& frame) {
    Sprite* s = addPart(bgLayer, bgParts, "blowup", frame);
    s->setVisible(false);
    // The burst animation travels with its hidden sprite as the user object, so whoever fetches
    // "blowup" through getBgSpr has both the picture and what to play on it.
    s->setUserObject(animationOf(framesOf(frame)));
}

void BLIB::setValue(uint8_t v) {
    // An unchanged value returns before anything is rebuilt, so running animations are not
    // restarted.
    if (v == value) return;
    value = v;
    removeCgContent();
    valueSprite = nullptr;
    // A fireball is only its looping flame: valueSprite stays null, so users of that pointer must
    // allow for it.
    if (v == VALUE_FIREBALL) {
        loopFrames(addPart(colorLayer, colorParts, "fire", "e_fireball2_run_0"), Helper::e_fireball2_frames);
        return;
    }
    // Values count from 1 and the table from 0, so value 1 takes entry 0. Zero and values past the
    // table's end get no value picture.
    if (v >= 1 && v <= s_valueFrames.size()) {
        valueSprite = spriteOf(Accessibility::bubbleFrame(s_valueFrames[v - 1]));
        colorLayer->addChild(valueSprite);
    }
    // The old burst goes before the switch adds another: addPart would overwrite the map entry and
    // leave the former sprite in the layer with nothing pointing to it.
    if (auto old = bgParts.find("blowup"); old != bgParts.end()) {
        bgLayer->removeChild(old->second);
        bgParts.erase(old);
    }
    switch (v) {
        case VALUE_RESCUE: {
            addPart(colorLayer, colorParts, "besaved", "p.7");
            // The same mirror picture as BUFF_REFLECT, but on the colour layer: it belongs to the
            // value, so clearBuff leaves it alone and the next setValue removes it.
            Sprite* seal = spriteOf(s_buffFrames[1]);
            seal->setOpacity(200);
            colorLayer->addChild(seal, 0, 7);
            repeatFrames(addPart(colorLayer, colorParts, "reflectlight", "e_reflectlight_run_0"),
                         Helper::e_reflectlight_frames, 0, false);
            addBlowup("e_2_run_0");
            break;
        }
        case VALUE_LEAD:
            loopFrames(addPart(colorLayer, colorParts, "lead", "e_lead_idle_0", Vec2(20, 25)),
                       Helper::e_lead_frames);
            addBlowup("e_blowup_run_0");
            break;
        case VALUE_GLASS:
            addBlowup("e_glass_run_0");
            break;
        case VALUE_DYE:
            loopFrames(addPart(colorLayer, colorParts, "dye1", "e_dye1_run_0", Vec2(0, -10)),
                       Helper::e_dye1_frames);
            loopFrames(addPart(colorLayer, colorParts, "dye2", "e_dye2_run_0"), Helper::e_dye2_frames);
            addPart(colorLayer, colorParts, "dye3", "e_dye3_run_0")->setVisible(false);
            addBlowup("e_2_run_0");
            break;
        case VALUE_FLASH:
        case VALUE_ROW_BOMB:
            // Flash and row bomb go off without a burst picture.
            loopFrames(addPart(colorLayer, colorParts, "flash3", "e_flash3_run_0"), Helper::e_flash3_frames);
            break;
        default:
            addBlowup("e_2_run_0");
            break;
    }
}

// Adds the pictures of the new buff without taking off those of another, so a bubble that already
// has a buff needs clearBuff first. That call picks what to remove by the current buff and has to
// come before the change.
void BLIB::setBuff(BUFF_TAG b) {
    if (b == buff) return;
    if (b == BUFF_NONE) {
        // Taking the pictures off with the buff, so that no bubble shows a buff it no longer has.
        clearBuff({});
        return;
    }
    buff = b;
    switch (b) {
        case BUFF_REFLECT: {
            Sprite* mirror = spriteOf(s_buffFrames[1]);
            mirror->setOpacity(200);
            // Tag 1 is how clearBuff finds the mirror again, as it is not in fgParts.
            fgLayer->addChild(mirror, 0, 1);
            repeatFrames(addPart(fgLayer, fgParts, "reflectlightBuff", "e_reflectlight_run_0"),
                         Helper::e_reflectlight_frames, 1, false);
            break;
        }
        case BUFF_INVISIBLE:
            loopFrames(addPart(fgLayer, fgParts, "Invisible", "e_invisible_run_0"),
                       Helper::e_invisible_frames);
            break;
        case BUFF_CHAIN:
            buildChain();
            break;
        case BUFF_HIDE:
            colorLayer->setVisible(false);
            break;
        case BUFF_FROZEN:
            repeatFrames(addPart(fgLayer, fgParts, "Frozen", "e_transparent_run_0"),
                         Helper::e_transparent_frames, 0, true);
            // The ice replaces the bubble's own picture; clearBuff shows the colour layer again.
            colorLayer->setVisible(false);
            break;
        case BUFF_ANCHOR:
            fgLayer->addChild(spriteOf(s_buffFrames[6]), 0, 6);
            setLocalZOrder(1);
            break;
        default:
            break;
    }
}

// The links reach from the bubble to both walls of the board, so the bubble must already stand in its
// cell. The sheets keep pictures upright whether or not they are stored turned, so a link is always cut
// along its own width and never turned.
void BLIB::buildChain() {
    // The bubble's x is also its distance to the left wall. On a board 600 wide, a bubble at 200
    // gets a left link of 200 and a right link of 400, each no longer than the picture allows.
    float x = getPositionX();
    SpriteFrame* link = blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(s_buffFrames[4]);
    // Kept for clearBuff, which chooses by it whether the links collapse in height or in width.
    chainRotated = link && link->isRotated() ? 1 : 0;
    Sprite* left = link ? Sprite::createWithSpriteFrame(cropped(link, x)) : Sprite::create();
    // Anchored at the edge nearest the bubble, each link reaches outward to its wall and shrinks
    // back towards the bubble.
    left->setAnchorPoint(Vec2(1, 0.5f));
    left->setName("lChain");
    bgLayer->addChild(left);
    bgParts["lChain"] = left;
    Sprite* right = link ? Sprite::createWithSpriteFrame(cropped(link, kBoardWidth - x)) : Sprite::create();
    right->setFlippedX(true);
    right->setAnchorPoint(Vec2(0, 0.5f));
    right->setName("rChain");
    bgLayer->addChild(right);
    bgParts["rChain"] = right;

    for (int side = 0; side < 2; ++side) {
        auto* chain = Helper::addSpine("e_chain.json", "e_chain.atlas", bgLayer);
        if (!chain) continue;
        chain->setName("chain");
        chain->setVisible(false);
        // Positions are relative to the bubble, so -x is the left wall and kBoardWidth - x the
        // right one. The skeletons wait there hidden until clearBuff pulls them in.
        chain->setPosition(side == 0 ? -x : kBoardWidth - x, 0);
        if (side == 1) chain->setScaleX(-1);
    }
    bgLayer->addChild(spriteOf(s_buffFrames[3]), 0, 3);
}

// Only BUFF_CHAIN calls done, once its links have shrunk after 0.3 s. For every other buff, and
// for none, done is not called, so nothing essential may depend on it there.
void BLIB::clearBuff(std::function<void()> done) {
    switch (buff) {
        case BUFF_NONE:
            return;
        case BUFF_REFLECT:
            fgLayer->removeChildByTag(1);
            break;
        case BUFF_INVISIBLE:
            if (auto p = fgParts.find("Invisible"); p != fgParts.end()) {
                fgLayer->removeChild(p->second);
                fgParts.erase(p);
            }
            break;
        case BUFF_CHAIN: {
            auto shrink = [this] {
                return chainRotated ? blib::ScaleTo::create(kChainShrink, 1, 0.01f)
                                    : blib::ScaleTo::create(kChainShrink, 0, 1);
            };
            Sprite* left = getBgSpr("lChain");
            Sprite* right = getBgSpr("rChain");
            if (right) right->runAction(shrink());
            auto finished = blib::CallFunc::create([done] {
                if (done) done();
            });
            // The left link's shrinking times the call to done; without that link the bubble
            // itself waits just as long, so done still gets its turn.
            blib::Node* timer = left ? static_cast<blib::Node*>(left) : this;
            blib::FiniteTimeAction* wait =
                left ? static_cast<blib::FiniteTimeAction*>(shrink()) : blib::DelayTime::create(kChainShrink);
            timer->runAction(blib::Sequence::create({wait, finished}));
            // The skeletons are not Sprites and so are missing from bgParts; they are found among
            // the layer's children by type and name.
            for (blib::Node* child : bgLayer->getChildren()) {
                auto* chain = dynamic_cast<blib::SkeletonAnimation*>(child);
                if (!chain || chain->getName() != "chain") continue;
                chain->setVisible(true);
                chain->setAnimation(0, "run", true);
                chain->runAction(blib::MoveTo::create(kChainShrink, Vec2(0, 0)));
            }
            break;
        }
        case BUFF_FROZEN:
            colorLayer->setVisible(true);
            if (auto p = fgParts.find("Frozen"); p != fgParts.end()) {
                Sprite* ice = p->second;
                // The entry goes at once, so getFgSpr no longer finds the ice while it bursts;
                // RemoveSelf takes the sprite out afterwards. Its repeating shimmer is stopped
                // first, or both animations would set frames on the same sprite.
                fgParts.erase(p);
                ice->stopAllActions();
                ice->runAction(blib::Sequence::create(
                    {blib::Animate::create(animationOf(Helper::e_2_frames)), blib::RemoveSelf::create()}));
            }
            break;
        default:
            break;
    }
    // The buff is gone at once, even while chain or ice pictures are still moving, so a second
    // clearBuff returns early and doesn't start them twice.
    buff = BUFF_NONE;
}

void BLIB::addPhysicsBody() {
    if (!body) return;
    body->setNode(this);
    // Outside a scene with a physics world the body is only tied to the node, and the call has to
    // be repeated once the bubble is in one.
    if (blib::PhysicsWorld* world = blib::PhysicsScene::worldOf(this)) world->addBody(body.get());
}

void BLIB::remPhysicsBody() {
    // The body itself is kept, so addPhysicsBody can put it back; only destory gives it up.
    if (body) body->removeFromWorld();
}

namespace {
Sprite* partOf(const std::map<std::string, Sprite*>& parts, const std::string& name) {
    auto found = parts.find(name);
    return found == parts.end() ? nullptr : found->second;
}
}  // namespace

Sprite* BLIB::getCgSpr(const std::string& name) const {
    return partOf(colorParts, name);
}
Sprite* BLIB::getFgSpr(const std::string& name) const {
    return partOf(fgParts, name);
}
Sprite* BLIB::getBgSpr(const std::string& name) const {
    return partOf(bgParts, name);
}

void BLIB::removeCgContent() {
    colorLayer->removeAllChildren();
    colorParts.clear();
    // valueSprite pointed at a child of this layer and would dangle after the removal.
    valueSprite = nullptr;
}

void BLIB::removeBgContent() {
    bgLayer->removeAllChildren();
    bgParts.clear();
    // The label was a child of this layer. From here on setScore stores just the number, and
    // onBlowUpDone skips the label's flight.
    scoreLabel = nullptr;
}

void BLIB::removeFgContent() {
    fgLayer->removeAllChildren();
    fgParts.clear();
}

void BLIB::setScore(uint16_t s) {
    score = s;
    if (scoreLabel) scoreLabel->setString(std::to_string(s));
}

void BLIB::registerEvents() {
    Helper::regEventListener(
        kEventBlowUpDone,
        [this](blib::EventCustom* e) {
            // Every bubble listens for the same event, so each checks that the user data names it.
            // The listener holds a bare this, which is why both destory and the destructor
            // unregister it.
            if (e->getUserData() == this) onBlowUpDone();
        },
        this);
}

void BLIB::onBlowUpDone() {
    removeFgContent();
    // The label's flight may outlast the board's hold on the bubble.
    blib::RefPtr<BLIB> self(this);
    // With no label there is no flight to wait for, so the bubble goes at once.
    if (!scoreLabel) {
        destory();
        return;
    }
    Helper::nodeAct1(
        scoreLabel, [self] { self->destory(); }, kScoreRise);
}

void BLIB::destory() {
    // Leaving the parent may drop the last outside reference, so this one keeps the object alive
    // until the function returns.
    blib::RefPtr<BLIB> keep(this);
    Helper::unregEventListener(this, 0);
    if (body) {
        body->removeFromWorld();
        body->setNode(nullptr);
        // With the body gone, addPhysicsBody and remPhysicsBody do nothing, and a second destory
        // skips this block.
        body.reset();
    }
    removeFromParent();
}
