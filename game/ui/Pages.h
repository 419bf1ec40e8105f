#pragma once
#include <map>
#include <set>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "game/ui/PageTag.h"

namespace blib {
class Node;
}

// The page registry: every screen that is not a scene of its own is a page, a layer added on top of the
// running scene under its PAGE_TAG. Pages are created on first use, kept between showings, announced on
// the event bus when they open and close, and detached before every scene change (all scene changes go
// through here).
class Pages final {
public:
    static void create_instance();
    static Pages* getInstance();
    static void destory_instance();

    // Records the layer unless the tag is taken; the registry holds one reference on it.
    void reg(PAGE_TAG tag, blib::Layer* layer);
    void unreg(PAGE_TAG tag);

    // Shows the page of `tag`, creating a T when the tag is not registered; null when its init() fails.
    template <class T>
    T* open(PAGE_TAG tag);
    // The registered page, or a new T (which registers itself) that is not shown.
    template <class T>
    T* getPageByTag(PAGE_TAG tag);
    // Callers close only a page they know to be open; closing another tag does nothing.
    void close(PAGE_TAG tag);
    bool isOpened(PAGE_TAG tag) const { return m_open.count(tag) > 0; }
    bool isRegistered(PAGE_TAG tag) const { return m_registered.count(tag) > 0; }
    blib::Layer* getRegistered(PAGE_TAG tag) const;
    std::vector<PAGE_TAG> openTags() const;
    std::vector<PAGE_TAG> registeredTags() const;
    void clear();

    void pushScene(blib::Scene* scene);
    void replaceScene(blib::Scene* scene);
    void backScene(bool forgetRegistered);

    // Stops the game behind a page: the open pages (except the pause page), every running action, every
    // timer and every per-frame update of priority 0 or more. resume() undoes it.
    void pause();
    void resume();

    void showLoading();
    void hideLoading();
    void showMoneyNotEnough();
    void closeMoneyNotEnough(blib::Ref* sender);

    static int loadingCount;

private:
    Pages() = default;
    ~Pages();
    void openPage(PAGE_TAG tag, blib::Layer* page);
    void detachOpenPages();

    std::map<PAGE_TAG, blib::Layer*> m_registered;  // one reference each
    std::map<PAGE_TAG, blib::Layer*> m_open;
    std::vector<blib::RefPtr<blib::Node>> m_pausedActions;
    std::set<void*> m_pausedTargets;
    std::set<PAGE_TAG> m_pausedPages;
};

template <class T>
T* Pages::getPageByTag(PAGE_TAG tag) {
    if (blib::Layer* page = getRegistered(tag)) return dynamic_cast<T*>(page);
    T* page = new T();
    if (!page->init()) {
        page->release();
        return nullptr;
    }
    // init() registered it; the registry's reference keeps it alive.
    page->autorelease();
    return page;
}

template <class T>
T* Pages::open(PAGE_TAG tag) {
    T* page = getPageByTag<T>(tag);
    if (!page) return nullptr;
    openPage(tag, page);
    return page;
}
