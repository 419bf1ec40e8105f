/*
 * Hangs a throwaway node on the running scene with a reward's picture and its count label, then
 * lets one action sequence wait, reveal, lift, fade and finally remove it, so a caller has nothing
 * to clean up.
 */
#include "game/screens/RewardFly.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"

std::string RewardFly::pictureOf(unsigned id, bool lifePicture) {
    if (id == 8) return "res_coin";
    if (id == 7 && lifePicture) return "res_life";
    return "item_" + std::to_string(id);
}

blib::Node* RewardFly::show(const blib::Vec2& world, const std::string& picture, unsigned count, float delay) {
    using namespace blib;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    Node* node = Node::create();
    node->setPosition(scene->convertToNodeSpace(world));
    node->setCascadeOpacityEnabled(true);
    scene->addChild(node, kZOrder);
    Sprite* sprite = Helper::addSprite(node, picture, {0, 0});
    LabelNum* label = Helper::addLabelNum(nullptr, std::string("*").append(std::to_string(count)), {}, 4);
    label->setSpacing(-10);
    label->setCascadeOpacityEnabled(true);
    label->setAnchorPoint({0, 0.5f});
    // Half the picture's width plus 30: a picture 100 wide puts the label's left edge at x 80.
    label->setPosition(sprite->getContentSize().width / 2 + 30, 0);
    node->addChild(label);
    // Transparent from the start, so nothing shows during the delay. Opacity cascades from the
    // node to picture and label, which lets one fade cover both.
    node->setOpacity(0);
    node->runAction(Sequence::create({
        DelayTime::create(delay),
        Spawn::create({MoveBy::create(0.2f, {0, 100}), FadeIn::create(0.2f)}),
        DelayTime::create(0.3f),
        Spawn::create({MoveBy::create(0.2f, {0, 30}), FadeOut::create(0.2f)}),
        RemoveSelf::create(true),
    }));
    return node;
}
