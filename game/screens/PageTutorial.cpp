/*
 * Shows a tutorial hint and takes it down when a touch ends or is cancelled. init() builds the
 * pictures and a touch listener, onEnter() registers that listener, and dismiss() unregisters it,
 * tells the tutorial manager and removes the node on the next frame. Text and cloud scale share
 * one fitting step, so the two can be set in either order.
 */
#include "game/screens/PageTutorial.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/Sprite.h"
#include "game/screens/ScreenFit.h"
#include "game/screens/TutorialMgr.h"
#include "game/ui/Helper.h"

PageTutorial* PageTutorial::create() {
    auto* page = new PageTutorial();
    if (!page->init()) {
        page->release();
        return nullptr;
    }
    page->autorelease();
    return page;
}

bool PageTutorial::init() {
    if (!blib::Node::init()) return false;
    // Push order fixes the indices used below: 0 lies at the pointed spot and 2 carries the hint.
    // The helper is a child of cloud 2 and follows its position and scale, while the text is a
    // sibling and has to be placed and fitted separately.
    for (const char* frame : {"dialog_6_c", "dialog_6_b", "dialog_6_a"}) m_clouds.push_back(Helper::addSprite(this, frame));
    m_finger = Helper::addNode(this);
    Helper::addFinger(m_finger, {0, 0});
    m_text = Helper::addSprite(this, "tt_1");
    m_helper = Helper::addSprite(m_clouds[2], "tutorial_helper");

    auto* listener = blib::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    // Returning true claims the touch, without which its end or cancel would not be reported here.
    listener->onTouchBegan = [](blib::Touch*, void*) { return true; };
    listener->onTouchEnded = [this](blib::Touch*, void*) { dismiss(); };
    listener->onTouchCancelled = [this](blib::Touch*, void*) { dismiss(); };
    m_listener = listener;
    return true;
}

PageTutorial::~PageTutorial() {
    // A hint destroyed without a touch still has to leave the manager. After dismiss() this is a
    // second forget() for the same hint.
    if (TutorialMgr* mgr = TutorialMgr::getInstance()) mgr->forget(this);
}

void PageTutorial::listen() {
    // Entering again must not add the listener twice, and a dismissed hint waiting for its removal
    // must not start listening again.
    if (!m_dismissed && !m_listener->isRegistered())
        blib::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_listener.get(),
                                                                                                    this);
}

void PageTutorial::onEnter() {
    blib::Node::onEnter();
    listen();
}

// The manager is free for the next step at once; the node leaves on the next frame, outside the dispatch
// of the touch that ended it.
void PageTutorial::dismiss() {
    if (m_dismissed) return;
    m_dismissed = true;
    if (TutorialMgr* mgr = TutorialMgr::getInstance()) mgr->forget(this);
    setVisible(false);
    blib::Director::getInstance()->getEventDispatcher()->removeEventListener(m_listener.get());
    Helper::removeNextFrame(this);
}

void PageTutorial::setText(const std::string& frameName) {
    // An empty name keeps the current picture.
    if (!frameName.empty()) m_text->setSpriteFrame(frameName);
    fitText();
}

void PageTutorial::setCloudScale(float scale) {
    m_cloudScale = scale;
    m_clouds[2]->setScale(scale);
    fitText();
}

// The cloud's bumps take about a fifth of its width and two fifths of its height.
void PageTutorial::fitText() {
    const blib::Size cloud = m_clouds[2]->getContentSize();
    // The text does not inherit the cloud's scale, so it is multiplied in: a 200 x 100 cloud at
    // scale 1.5 leaves 240 x 90.
    ScreenFit::fit(m_text, 0.8f * cloud.width * m_cloudScale, 0.6f * cloud.height * m_cloudScale);
}

void PageTutorial::setFocus(const blib::Vec2& pos) { m_finger->setPosition(pos); }

void PageTutorial::setHelper(const blib::Vec2& pos) { m_helper->setPosition(pos); }

// 3.14 rather than pi, as the hint was laid out with.
void PageTutorial::setCloud(const blib::Vec2& pos, float distance, float angle) {
    // The angle is in degrees from the x axis. From (0, 0) with distance 100 and angle 90, the big
    // cloud lands at about (0.08, 100) and the middle one, 30% along, at about (0.02, 30).
    const float theta = angle / 180.0f * 3.14f;
    const blib::Vec2 end{pos.x + distance * std::cos(theta), pos.y + distance * std::sin(theta)};
    m_clouds[0]->setPosition(pos);
    m_clouds[1]->setPosition(pos + (end - pos) * 0.3f);
    m_clouds[2]->setPosition(end);
    m_text->setPosition(end);
}
