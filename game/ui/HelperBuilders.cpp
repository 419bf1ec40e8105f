/*
 * Makes the nodes that screens are assembled from, and loads the pictures, skeleton atlas and
 * effect frames they draw on. Most builders follow one path: create the node, set its look and
 * position, add it to the parent if there is one, and return it for further changes. Failure is
 * handled in two ways: plain sprites fall back to an empty one, while nine-slice frames, skeletons
 * and particles come back null. The fight atlas and the frame lists are shared static state; the
 * atlas loads itself on demand, but the lists stay empty until initFightBlibEffFrames() has run.
 * The last functions take nodes out of the physics world and look after the notification node.
 */
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/fx/SkeletonAtlas.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/ScrollView.h"
#include "game/services/Sound.h"
#include "game/ui/BlockLayer.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

#include <cstdio>

// Holds a reference once loaded, so the atlas outlives the skeletons that use it.
blib::RefPtr<blib::SkeletonAtlas> Helper::s_FightAtlas;

// These lists hold bare pointers and take no reference, so they depend on the cache keeping its
// frames. A list can also be shorter than its full count; check for empty before playing one.
std::vector<blib::SpriteFrame*> Helper::e_2_frames;
std::vector<blib::SpriteFrame*> Helper::e_blowup_frames;
std::vector<blib::SpriteFrame*> Helper::e_dye1_frames;
std::vector<blib::SpriteFrame*> Helper::e_dye2_frames;
std::vector<blib::SpriteFrame*> Helper::e_dye3_frames;
std::vector<blib::SpriteFrame*> Helper::e_fireball_frames;
std::vector<blib::SpriteFrame*> Helper::e_fireball2_frames;
std::vector<blib::SpriteFrame*> Helper::e_flash3_frames;
std::vector<blib::SpriteFrame*> Helper::e_glass_frames;
std::vector<blib::SpriteFrame*> Helper::e_invisible_frames;
std::vector<blib::SpriteFrame*> Helper::e_lead_frames;
std::vector<blib::SpriteFrame*> Helper::e_reflectlight_frames;
std::vector<blib::SpriteFrame*> Helper::e_transparent_frames;

namespace {
blib::Director* director() {
    return blib::Director::getInstance();
}

// Shared last step of several builders; it returns the node under its own type, so callers need no
// cast. With the middle anchor the node's own anchor settings are left untouched.
template <class T>
T* place(blib::Node* parent, T* node, const blib::Vec2& pos, const blib::Vec2& anchor) {
    if (anchor != Helper::kMiddle) {
        // A node that ignores its anchor for positioning would not be placed by the anchor set
        // next.
        node->setIgnoreAnchorPointForPosition(false);
        node->setAnchorPoint(anchor);
    }
    node->setPosition(pos);
    // Added last, so the node already has its place when it enters a running scene.
    if (parent) parent->addChild(node);
    return node;
}

// `format` must hold exactly one %d. Numbering starts at 0: a count of 6 looks up "e_2_run_0" to
// "e_2_run_5".
void fillFrames(std::vector<blib::SpriteFrame*>& list, const char* format, int count) {
    auto* cache = blib::SpriteFrameCache::getInstance();
    // Makes a second call refill the list instead of doubling it.
    list.clear();
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, format, i);
        // A missing frame would make an animation with a hole that crashes whoever plays it; a shorter
        // animation is the lesser harm.
        if (blib::SpriteFrame* f = cache->getSpriteFrameByName(name)) list.push_back(f);
    }
}
}  // namespace

blib::Node* Helper::addNode(blib::Node* parent, const blib::Vec2& pos) {
    blib::Node* node = blib::Node::create();
    // Lets a fade on this holder reach the children put under it.
    node->setCascadeOpacityEnabled(true);
    return place(parent, node, pos, kMiddle);
}

blib::Sprite* Helper::addSprite(blib::Node* parent, const std::string& frameName, const blib::Vec2& pos,
                                const blib::Vec2& anchor) {
    blib::Sprite* sprite = blib::Sprite::createWithSpriteFrameName(frameName);
    // Callers can therefore use the result without a null check; a wrong name shows up only as a
    // missing picture.
    if (!sprite) sprite = blib::Sprite::create();
    return place(parent, sprite, pos, anchor);
}

blib::ImageView* Helper::addImageView(blib::Node* parent, const std::string& frameName, const blib::Vec2& pos,
                                      const blib::Vec2& anchor) {
    return place(parent, blib::ImageView::create(frameName, blib::TextureResType::PLIST), pos, anchor);
}

blib::Sprite* Helper::addSpriteWithImg(blib::Node* parent, const std::string& name, const blib::Vec2& pos,
                                       const blib::Vec2& anchor) {
    blib::Sprite* sprite = blib::Sprite::create(name + ".png");
    if (!sprite) sprite = blib::Sprite::create();
    return place(parent, sprite, pos, anchor);
}

blib::Scale9Sprite* Helper::addSpr9(blib::Node* parent, const std::string& frameName,
                                    const blib::Rect& capInsets, const blib::Size& size,
                                    const blib::Vec2& pos, const blib::Vec2& anchor) {
    blib::Scale9Sprite* sprite = blib::Scale9Sprite::createWithSpriteFrameName(frameName, capInsets);
    if (!sprite) return nullptr;
    sprite->setPreferredSize(size);
    return place(parent, sprite, pos, anchor);
}

blib::ScrollView* Helper::addScrollView(blib::Node* parent, const blib::Size& size, const blib::Vec2& pos) {
    blib::ScrollView* view = blib::ScrollView::create();
    // `size` is the visible window; with clipping on, whatever lies outside it is not drawn.
    view->setContentSize(size);
    view->setClippingEnabled(true);
    view->setPosition(pos);
    if (parent) parent->addChild(view);
    return view;
}

void Helper::playClick() {
    Sound::play("s_click.mp3");
}

blib::Button* Helper::addButton(blib::Node* parent, const std::string& frameName, ClickCallback onClick,
                                const blib::Vec2& pos) {
    blib::Button* button = blib::Button::create(frameName);
    // Our own pressed look, so that it can be dropped as soon as the finger moves.
    button->setPressedActionEnabled(false);
    // The tint reaches the label pictures put on the image.
    if (blib::Sprite* image = button->getRendererNormal()) image->setCascadeColorEnabled(true);
    // BEGAN darkens the button to 170 grey, and every other touch event, a move included, turns it
    // white again. This sets the button's colour outright, so a tint given by a caller is lost at
    // the first touch.
    button->addTouchEventListener([button](blib::Ref*, blib::Widget::TouchEventType type) {
        const bool pressed = type == blib::Widget::TouchEventType::BEGAN;
        button->setColor(pressed ? blib::Color3B{170, 170, 170} : blib::Color3B::WHITE);
    });
    // The sound comes before the callback and plays even when `onClick` is empty.
    button->addClickEventListener([onClick = std::move(onClick)](blib::Ref* sender) {
        playClick();
        if (onClick) onClick(sender);
    });
    button->setPosition(pos);
    if (parent) parent->addChild(button);
    return button;
}

LabelNum* Helper::addLabelNum(blib::Node* parent, const std::string& text, const blib::Vec2& pos, int style,
                              bool withCommas) {
    // The style is cut to eight bits, so only 0 to 255 arrive unchanged; 256 would become 0.
    LabelNum* label = LabelNum::create(text, static_cast<uint8_t>(style), withCommas);
    // Needed for `pos` to mean the middle of the number, whatever the label's default is.
    label->setIgnoreAnchorPointForPosition(false);
    label->setAnchorPoint(kMiddle);
    label->setPosition(pos);
    if (parent) parent->addChild(label);
    return label;
}

blib::LayerColor* Helper::addBlockLyr(blib::Node* parent, TouchEndedCallback onTouchEnded) {
    // Under the running scene the layer goes when that scene does. Nothing here takes it away
    // earlier, so whoever asked for it must remove it to let touches through again.
    if (!parent) parent = director()->getRunningScene();
    BlockLayer* layer = BlockLayer::create(std::move(onTouchEnded));
    if (parent) parent->addChild(layer);
    return layer;
}

blib::SkeletonAnimation* Helper::addSpine(const std::string& jsonFile, const std::string& atlasFile,
                                          blib::Node* parent) {
    blib::SkeletonAnimation* spine = blib::SkeletonAnimation::createWithJsonFile(jsonFile, atlasFile, 1.0f);
    // Without a parent the skeleton is returned unadded, and the caller has to add it.
    if (spine && parent) parent->addChild(spine);
    return spine;
}

// A skeleton batch node is a plain holder in our engine: adding to it is adding to its batch.
blib::SkeletonAnimation* Helper::addSpine(const std::string& jsonFile, blib::SkeletonAtlas* atlas,
                                          blib::Node* parent) {
    // Lets callers pass getFightAtlas() straight in: a failed load arrives here as null and leaves
    // as null.
    if (!atlas) return nullptr;
    blib::SkeletonAnimation* spine = blib::SkeletonAnimation::createWithJsonFile(jsonFile, atlas, 1.0f);
    if (spine && parent) parent->addChild(spine);
    return spine;
}

blib::SkeletonAnimation* Helper::addFinger(blib::Node* parent, const blib::Vec2& pos, float rotation) {
    blib::SkeletonAnimation* finger = addSpine("e_finger.json", getFightAtlas(), parent);
    // Covers both a missing atlas and a missing skeleton file, as addSpine() returns null for
    // either.
    if (!finger) return nullptr;
    finger->setPosition(pos);
    if (rotation != 0) finger->setRotation(rotation);
    finger->setScale(1.5f);
    // Track 0, looped: the finger keeps pointing until it is removed or given another animation.
    finger->setAnimation(0, "run", true);
    return finger;
}

blib::ParticleSystem* Helper::addParticle(blib::Node* parent, const std::string& file,
                                          const blib::Vec2& pos) {
    blib::ParticleSystem* particle = blib::ParticleSystem::create(file);
    // A file that cannot be loaded gives null, so callers must check before changing the effect
    // further.
    if (!particle) return nullptr;
    particle->setCascadeColorEnabled(true);
    particle->setAutoRemoveOnFinish(true);
    particle->setPosition(pos);
    if (parent) parent->addChild(particle);
    return particle;
}

// Its sprite frames are registered once, together with the first successful load. Code that wants
// one of those frames by name must have called this before.
blib::SkeletonAtlas* Helper::getFightAtlas() {
    if (!s_FightAtlas) {
        blib::SkeletonAtlas* atlas = blib::SkeletonAtlas::create("fight2.atlas");
        if (!atlas) return nullptr;  // tried again on the next call
        s_FightAtlas = atlas;
        atlas->registerSpriteFrames();
    }
    return s_FightAtlas.get();
}

// The sheet has to be in the cache before the lists are filled, because fillFrames() only looks
// names up and silently skips those it can't find. Calling it again rebuilds every list from the
// start.
void Helper::initFightBlibEffFrames() {
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("fight.plist");
    fillFrames(e_2_frames, "e_2_run_%d", 6);
    fillFrames(e_blowup_frames, "e_blowup_run_%d", 7);
    fillFrames(e_dye1_frames, "e_dye1_run_%d", 6);
    fillFrames(e_dye2_frames, "e_dye2_run_%d", 17);
    fillFrames(e_dye3_frames, "e_dye3_run_%d", 9);
    fillFrames(e_fireball_frames, "e_fireball_atk_%d", 4);
    fillFrames(e_fireball2_frames, "e_fireball2_run_%d", 4);
    fillFrames(e_flash3_frames, "e_flash3_run_%d", 3);
    fillFrames(e_glass_frames, "e_glass_run_%d", 8);
    fillFrames(e_invisible_frames, "e_invisible_run_%d", 7);
    fillFrames(e_lead_frames, "e_lead_idle_%d", 5);
    fillFrames(e_reflectlight_frames, "e_reflectlight_run_%d", 6);
    fillFrames(e_transparent_frames, "e_transparent_run_%d", 6);
}

// Names are given without extension: "a" loads "a.png". addImageAsync() builds the same file name,
// so both ask the cache for the same picture.
blib::Texture2D* Helper::addImage(const std::string& name) {
    return blib::TextureCache::getInstance()->addImage(name + ".png");
}

void Helper::addImageAsync(const std::string& name, std::function<void(blib::Texture2D*)> callback) {
    blib::TextureCache::getInstance()->addImageAsync(name + ".png", std::move(callback));
}

void Helper::callbackRemoveBLIB(blib::Node* node) {
    if (!node) return;
    // The world holds the node while the body is in it: keep it until it is off its parent.
    blib::RefPtr<blib::Node> keep(node);
    // Has to come before the node leaves its parent, since the world is found through the node. A
    // node with no world or no body skips this and is simply removed.
    if (blib::PhysicsWorld* world = blib::PhysicsScene::worldOf(node))
        if (blib::PhysicsBody* body = world->getBodyOf(node)) world->removeBody(body);
    node->removeFromParentAndCleanup(true);
}

blib::Node* Helper::getNotificationNode() {
    blib::Node* node = director()->getNotificationNode();
    if (!node) {
        // The new node is handed to the director, so later calls find it there and return the same
        // one.
        node = blib::Node::create();
        director()->setNotificationNode(node);
    }
    return node;
}

void Helper::enterNotificationNode() {
    blib::Node* node = getNotificationNode();
    // The check keeps a repeated call from entering a node that is already running.
    if (!node->isRunning()) node->onEnter();
}
