/*
 * Puts a yes/no question on a start page and acts on the button pressed. Both entry points build
 * the page through create() and init(); askOn() differs from showOn() only in storing an answer
 * callback afterwards. That callback decides the outcome: with it, either button removes the page
 * and then reports the choice; without it, yes ends the director and no merely removes the page.
 */
#include "game/app/PageQuitGame.h"

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/Contrast.h"

namespace {
// Centres the caption on the button's normal image, or on the button itself when there is none: an
// image of 200 × 80 gets it at (100, 40).
void label(blib::Button* button, const char* frame) {
    blib::Node* image = button->getRendererNormal();
    if (!image) image = button;
    const blib::Size s = image->getContentSize();
    Helper::addSprite(image, frame, {s.width / 2, s.height / 2});
}
}  // namespace

PageQuitGame* PageQuitGame::create() {
    auto* p = new PageQuitGame();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool PageQuitGame::init() {
    if (!blib::Node::init()) return false;
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    Helper::addSpr9(this, "dialog_1", {120, 120, 1, 1}, {500, 360}, {0, 0});
    Helper::addSprite(this, "to_exit", {0, 80});
    label(Helper::addButton(this, "bt_1", [this](blib::Ref* s) { onClickYes(s); }, {120, -70}), "tb_ok");
    label(Helper::addButton(this, "bt_6", [this](blib::Ref* s) { onClickNo(s); }, {-120, -70}), "tb_cancel");
    Contrast::applyIfOn(this);
    return true;
}

// The loop stops after this frame; the shutdown hooks save the player data and the process ends with
// status 0.
void PageQuitGame::onClickYes(blib::Ref*) {
    if (!m_answer) {
        blib::Director::getInstance()->end();
        return;
    }
    // The removal can drop the last reference to the page, so the callback is moved out first and
    // keep holds the page until this handler returns.
    Answer answer = std::move(m_answer);
    blib::RefPtr<PageQuitGame> keep(this);
    removeFromParentAndCleanup(true);
    answer(true);
}

void PageQuitGame::onClickNo(blib::Ref*) {
    Answer answer = std::move(m_answer);
    blib::RefPtr<PageQuitGame> keep(this);
    removeFromParentAndCleanup(true);
    if (answer) answer(false);
}

PageQuitGame* PageQuitGame::showOn(blib::Node* startPage) {
    if (!startPage) return nullptr;
    PageQuitGame* page = create();
    if (!page) return nullptr;
    const blib::Size s = startPage->getContentSize();
    page->setPosition(s.width / 2, s.height / 2);
    page->setName(kName);
    startPage->addChild(page, 10);
    return page;
}

PageQuitGame* PageQuitGame::askOn(blib::Node* startPage, Answer answer) {
    PageQuitGame* page = showOn(startPage);
    if (page) page->m_answer = std::move(answer);
    return page;
}
