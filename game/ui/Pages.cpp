/*
 * Keeps two maps by tag: m_registered owns one reference to each page, while m_open only names the
 * pages now shown. Opening and closing change m_open and fire events around the change, and the
 * scene methods detach the open pages before the director switches. pause() notes what it stopped
 * in three collections, which resume() works through and empties.
 */
#include "game/ui/Pages.h"

#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "game/ui/Helper.h"

int Pages::loadingCount = 0;

namespace {
Pages* s_pages = nullptr;
blib::Director* director() { return blib::Director::getInstance(); }
}  // namespace

void Pages::create_instance() {
    if (!s_pages) s_pages = new Pages();
}

// Null until create_instance() has run and again after destory_instance(); nothing is made on
// demand here.
Pages* Pages::getInstance() { return s_pages; }

void Pages::destory_instance() {
    if (!s_pages) return;
    s_pages->clear();
    delete s_pages;
    s_pages = nullptr;
}

Pages::~Pages() { clear(); }

void Pages::reg(PAGE_TAG tag, blib::Layer* layer) {
    if (!layer || m_registered.count(tag)) return;
    layer->retain();
    m_registered[tag] = layer;
}

void Pages::unreg(PAGE_TAG tag) {
    m_open.erase(tag);
    auto it = m_registered.find(tag);
    if (it == m_registered.end()) return;
    blib::Layer* layer = it->second;
    // The entry goes before the reference does, so code run by the layer's destruction no longer
    // finds the tag.
    m_registered.erase(it);
    layer->release();
}

blib::Layer* Pages::getRegistered(PAGE_TAG tag) const {
    auto it = m_registered.find(tag);
    return it == m_registered.end() ? nullptr : it->second;
}

std::vector<PAGE_TAG> Pages::openTags() const {
    std::vector<PAGE_TAG> tags;
    for (auto& [tag, page] : m_open) tags.push_back(tag);
    return tags;
}

std::vector<PAGE_TAG> Pages::registeredTags() const {
    std::vector<PAGE_TAG> tags;
    for (auto& [tag, page] : m_registered) tags.push_back(tag);
    return tags;
}

void Pages::clear() {
    // The map is emptied before the layers are released, so a destructor that calls back into the
    // registry cannot disturb this loop.
    auto registered = std::move(m_registered);
    m_registered.clear();
    for (auto& [tag, layer] : registered) layer->release();
}

void Pages::openPage(PAGE_TAG tag, blib::Layer* page) {
    if (m_open.count(tag)) return;
    // Recorded before the event is fired, so a listener that asks isOpened() already gets true.
    m_open[tag] = page;
    Helper::fireEvent(EVT_PAGE_OPENED, eventData(tag));
    // Set before adding: a page added to a running scene finishes entering inside addChild.
    page->setOnEnterTransitionDidFinishCallback([tag] { Helper::fireEvent(EVT_PAGE_ENTERED, eventData(tag)); });
    // Before the first scene has entered, the page goes on the scene that is about to.
    blib::Scene* scene = director()->getRunningScene();
    if (!scene) scene = director()->getPendingScene();
    if (scene) scene->addChild(page);
}

void Pages::close(PAGE_TAG tag) {
    auto it = m_open.find(tag);
    if (it == m_open.end()) return;
    blib::Layer* page = it->second;
    // Keep an unregistered page alive until the map no longer names it.
    blib::RefPtr<blib::Layer> keep(page);
    Helper::fireEvent(EVT_PAGE_CLOSING, eventData(tag));
    // Must be in place before the removal below, which is what makes the page exit.
    page->setOnExitCallback([tag] { Helper::fireEvent(EVT_PAGE_CLOSED, eventData(tag)); });
    page->removeFromParentAndCleanup(true);
    page->setParent(nullptr);
    // Erased by tag and not through `it`, since a listener of the closing event may have changed
    // the map and made the iterator invalid.
    m_open.erase(tag);
}

void Pages::detachOpenPages() {
    // Taking the map over first means the pages no longer count as open while they leave the
    // scene. No closing event is fired on this path.
    auto open = std::move(m_open);
    m_open.clear();
    for (auto& [tag, page] : open) {
        blib::RefPtr<blib::Layer> keep(page);
        page->removeFromParentAndCleanup(false);
        page->setParent(nullptr);
    }
}

void Pages::pushScene(blib::Scene* scene) {
    detachOpenPages();
    director()->pushScene(scene);
}

void Pages::replaceScene(blib::Scene* scene) {
    detachOpenPages();
    director()->replaceScene(scene);
}

void Pages::backScene(bool forgetRegistered) {
    detachOpenPages();
    // Comes after detaching, because it may give up the last reference to a page that m_open would
    // still name.
    if (forgetRegistered) clear();
    director()->popScene();
}

void Pages::pause() {
    for (auto& [tag, page] : m_open) {
        if (tag == PAGE_PAUSE) continue;
        page->pause();
        m_pausedPages.insert(tag);
    }
    // These nodes are held by reference so that they still exist when resume() hands them back.
    for (blib::Node* target : director()->getActionManager()->pauseAllRunningActions())
        m_pausedActions.emplace_back(target);
    auto targets = director()->getScheduler()->pauseAllTargetsWithMinPriority(0);
    m_pausedTargets.insert(targets.begin(), targets.end());
}

void Pages::resume() {
    // Looked up again by tag: a page unregistered during the pause is skipped instead of reached
    // through an old pointer.
    for (PAGE_TAG tag : m_pausedPages)
        if (blib::Layer* page = getRegistered(tag)) page->resume();
    m_pausedPages.clear();
    director()->getScheduler()->resumeTargets(m_pausedTargets);
    m_pausedTargets.clear();
    std::set<blib::Node*> actionTargets;
    for (auto& n : m_pausedActions) actionTargets.insert(n.get());
    director()->getActionManager()->resumeTargets(actionTargets);
    m_pausedActions.clear();
}
