/*
 * Shows a white layer with up to two sprites from one sheet, fades them out and hands over to the
 * start scene. The sheet's frames are loaded in init, used in onEnter and dropped in onExit, so
 * the sprites have to be made between those two points.
 */
#include "game/app/LogoLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/StartScene.h"
#include "game/progress/Hosts.h"
#include "game/ui/Pages.h"

namespace {
constexpr const char* kSheet = "logo.plist";
}

blib::Scene* LogoLayer::scene() {
    auto* s = blib::Scene::create();
    s->setSceneName("logo");
    s->addChild(LogoLayer::create());
    return s;
}

LogoLayer* LogoLayer::create() {
    auto* l = new LogoLayer();
    // A layer whose init fails gives up its first reference here; a good one is left to the
    // autorelease pool, so the caller keeps it by adding it to a parent.
    if (!l->init()) {
        l->release();
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LogoLayer::init() {
    const blib::Size size = blib::Director::getInstance()->getVisibleSize();
    if (!blib::LayerColor::initWithColor({255, 255, 255, 255}, size.width, size.height)) return false;
    setCascadeOpacityEnabled(true);
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    return true;
}

void LogoLayer::onEnter() {
    blib::LayerColor::onEnter();
    const blib::Size size = blib::Director::getInstance()->getVisibleSize();
    auto* logo = blib::Sprite::createWithSpriteFrameName("logo_1");
    auto* store = blib::Sprite::createWithSpriteFrameName("wostore_logo");
    m_storeLogo = store;
    blib::Sprite* both[] = {logo, store};
    for (blib::Sprite* s : both) {
        // Either sprite may be null. Each one present runs its own sequence of 1.0 + 0.8 = 1.8
        // seconds, so one alone is enough to move on to the start scene.
        if (!s) continue;
        addChild(s);
        s->runAction(blib::Sequence::create({
            blib::DelayTime::create(1.0f),
            blib::FadeOut::create(0.8f),
            blib::CallFunc::create([this] {
                // With both sprites shown this callback runs twice; the flag lets only the first
                // call replace the scene.
                if (m_leaving) return;
                m_leaving = true;
                Pages::getInstance()->replaceScene(Start::scene());
            }),
        }));
    }
    if (logo) logo->setPosition(size.width / 2, size.height / 2);
    if (store) store->setPosition(size.width / 2, size.height * 0.9f);
    updateSdkIcon();
}

void LogoLayer::onExit() {
    blib::LayerColor::onExit();
    blib::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
}

void LogoLayer::updateSdkIcon() {
    if (!m_storeLogo) return;
    // Without a Hosts instance the store logo stays hidden.
    const bool show = Hosts::getInstance() && Hosts::getInstance()->getMetaString("logo_type") == "1";
    m_storeLogo->setVisible(show);
}
