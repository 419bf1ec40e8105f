/*
 * Handles two overlays that are not registered pages. The loading overlay is shared through a
 * counter, so overlapping slow jobs can each ask for it; the money notice is a dimmed block layer
 * that is found again by its tag on the running scene.
 */
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/LayerColor.h"
#include "game/ui/Helper.h"
#include "game/ui/Loading.h"
#include "game/ui/Pages.h"
#include "game/ui/Contrast.h"

namespace {
constexpr int kMoneyNotEnoughTag = 212;
}

void Pages::showLoading() {
    // Only the step from 0 to 1 shows it, so two calls need two hideLoading() calls before it
    // goes.
    if (++loadingCount == 1) Loading::getInstance()->show();
}

void Pages::hideLoading() {
    if (--loadingCount == 0) Loading::getInstance()->hide();
}

void Pages::showMoneyNotEnough() {
    blib::Scene* scene = blib::Director::getInstance()->getRunningScene();
    if (!scene) return;
    blib::LayerColor* layer = Helper::addBlockLyr(nullptr, nullptr);
    layer->setTag(kMoneyNotEnoughTag);
    layer->setOpacity(200);
    const blib::Size size = layer->getContentSize();
    Helper::addSprite(layer, "dialog_1", {size.width / 2, size.height / 2});
    Contrast::applyIfOn(layer);
}

void Pages::closeMoneyNotEnough(blib::Ref*) {
    if (blib::Scene* scene = blib::Director::getInstance()->getRunningScene())
        scene->removeChildByTag(kMoneyNotEnoughTag, true);
}
