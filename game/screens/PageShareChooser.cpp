/*
 * Puts a modal panel with two targets and a cancel over the running scene and hands the answer to
 * a callback. show() builds the page, stores the callback and adds the page to the scene. The
 * buttons and the veil around the panel lead to choose(), which takes the callback out, removes
 * the page and calls back last. Without a stored callback choose() does nothing, so the callback
 * doubles as the mark of an open question.
 */
#include "game/screens/PageShareChooser.h"

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "game/ui/Helper.h"
#include "game/ui/Contrast.h"

namespace {
// Above every page of the scene, below the engine's notification node.
constexpr int kChooserZ = 1000;

// A text wider than `maxWidth` is drawn smaller, so that it stays on its button.
void addText(blib::Node* parent, const char* text, float size, const blib::Vec2& at, float maxWidth) {
    blib::Label* label = blib::Label::createWithSystemFont(text, "DejaVu Sans Bold", size);
    if (!label) return;
    label->enableOutline({60, 30, 10, 255}, 2);
    label->setPosition(at);
    const float width = label->getContentSize().width;
    // Shrinks but does not enlarge: a text 550 wide with 440 allowed is drawn at 440 / 550 = 0.8,
    // a narrower one keeps its size.
    if (width > maxWidth) label->setScale(maxWidth / width);
    parent->addChild(label, 5);
}

void addChoice(PageShareChooser* page, blib::Node* panel, const char* frame, const char* text, int choice, float y) {
    blib::Button* button =
        Helper::addButton(panel, frame, [page, choice](blib::Ref*) { page->choose(choice); }, {0, y});
    blib::Node* image = button->getRendererNormal();
    if (!image) image = button;
    const blib::Size s = image->getContentSize();
    addText(image, text, 26, {s.width / 2, s.height / 2}, s.width - 24);
}
}  // namespace

PageShareChooser* PageShareChooser::show(Chosen chosen) {
    blib::Scene* scene = blib::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    auto* page = new PageShareChooser();
    if (!page->build()) {
        delete page;
        return nullptr;
    }
    // A page that failed to build was deleted outright above, so the pool gets only a finished
    // one.
    page->autorelease();
    // Must not be empty: choose() returns at once without a callback, and the panel would stay up.
    page->m_chosen = std::move(chosen);
    scene->addChild(page, kChooserZ);
    return page;
}

bool PageShareChooser::build() {
    if (!blib::Node::init()) return false;
    setName(kName);
    blib::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("base.plist");
    const blib::Size win = blib::Director::getInstance()->getVisibleSize();
    // A touch beside the panel is a cancel, as on the phone's panel.
    blib::LayerColor* veil = Helper::addBlockLyr(this, [this] { choose(-1); });
    veil->setOpacity(150);
    blib::Node* panel = Helper::addNode(this, {win.width / 2, win.height / 2});
    Helper::addSpr9(panel, "dialog_1", {120, 120, 1, 1}, {500, 520}, {0, 0});
    addText(panel, "Share with your friends", 30, {0, 200}, 440);
    addChoice(this, panel, "bt_1", "WeChat chat", 0, 90);
    addChoice(this, panel, "bt_1", "WeChat timeline", 1, -30);
    addChoice(this, panel, "bt_6", "Cancel", -1, -150);
    Contrast::applyIfOn(panel);
    return true;
}

void PageShareChooser::choose(int choice) {
    if (!m_chosen) return;
    Chosen chosen = std::move(m_chosen);
    // Leaving the scene can drop the last reference while a button of this page is still calling,
    // so the page is held until the function ends.
    blib::RefPtr<PageShareChooser> keep(this);
    removeFromParentAndCleanup(true);
    chosen(choice);
}
