#pragma once
#include <string>

#include "engine/core/Types.h"

namespace blib {
class Node;
}
class PageTutorial;

// The layout of one tutorial step: the text picture, where the cloud starts relative to the pointed spot,
// where the helper stands on the big cloud, how far and at what angle (degrees) the cloud trails off,
// and the size of the big cloud (the text keeps inside it).
struct tutorialCfg {
    std::string text;
    blib::Vec2 cloudOffset;
    blib::Vec2 helperPos;
    float distance = 0;
    float angle = 0;
    float cloudScale = 1;
};

// The one-time hints. Each step has a flag in the player data that is cleared the moment the step is
// shown, so a step appears at most once per installation; at most one hint is on screen at a time.
class TutorialMgr final {
public:
    static TutorialMgr* create_instance();
    static TutorialMgr* getInstance();
    static void destory_instance();

    // Whether step `id` may show now; spends its flag when it may. A step without a flag always passes.
    // Step 5 (unlock an item) has no moment of its own: the stage entry asks for it only where an item
    // is locked.
    bool check(int id);
    // An empty layout for an unknown step.
    static tutorialCfg getCfg(int id);
    // Shows step `id` pointing at `pos` (in `parent`'s space; null parent: the notification node). None
    // when a hint is already showing or the step's check fails; the check runs only when nothing shows,
    // so a flag is never spent on a hint that is not shown.
    PageTutorial* play(blib::Node* parent, int id, const blib::Vec2& pos);

    PageTutorial* getShowing() const { return m_page; }
    // The hint tells the manager when it goes, however it goes (a touch, or its parent taken down).
    void forget(PageTutorial* page);

private:
    TutorialMgr() = default;
    PageTutorial* m_page = nullptr;  // borrowed: its parent owns it

    static TutorialMgr* s_instance;
};
