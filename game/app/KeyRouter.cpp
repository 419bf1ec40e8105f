#include "game/app/KeyRouter.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Ime.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "game/app/Controls.h"
#include "game/app/Dump.h"
#include "game/app/PageControls.h"
#include "game/app/PageOption.h"
#include "game/app/PageQuitGame.h"
#include "game/battle/Battle.h"
#include "game/battle/BattleKeys.h"
#include "game/screens/Home.h"
#include "game/screens/StagePoint.h"
#include "game/screens/Win.h"
#include "game/ui/Dialog.h"
#include "game/ui/Pages.h"

using blib::KeyCode;
using blib::Node;
using blib::Vec2;
using blib::Widget;
using Action = Controls::Action;

namespace {
KeyRouter* s_router = nullptr;
// The keys reach the level of the scene on screen, and no level under another scene.
Battle* levelOnScreen() { return Battle::in(blib::Director::getInstance()->getRunningScene()); }
// Before every listener bound to a node, after none of the engine's own.
constexpr int kPriority = -100;
// Touch id of the presses made for keys (the mouse and scripts use 0).
constexpr int kKeyTouchId = 9;
constexpr float kWheelUnits = 90;     // design units per wheel line
constexpr float kPageShare = 0.8f;    // of the map's view height per PageUp / PageDown
constexpr int kRingZ = 100000;
constexpr float kRingWidth = 5;
constexpr float kRingPad = 6;

blib::Director* director() { return blib::Director::getInstance(); }
blib::EventDispatcher* events() { return director()->getEventDispatcher(); }

bool frameIs(const Widget* w, const char* name) {
    auto* b = dynamic_cast<const blib::Button*>(w);
    if (!b || !b->getRendererNormal()) return false;
    blib::SpriteFrame* frame = blib::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame && b->getRendererNormal()->getSpriteFrame() == frame;
}

Widget* findFrame(const KeyRouter::Scope& s, const char* name) {
    for (Widget* w : s.widgets)
        if (frameIs(w, name)) return w;
    return nullptr;
}

// The world rectangle of a node's content.
blib::Rect worldBox(const Node* n) {
    const blib::Size size = n->getContentSize();
    const Vec2 a = n->convertToWorldSpace(Vec2(0, 0)), b = n->convertToWorldSpace(Vec2(size.width, size.height));
    return blib::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

Vec2 centreOf(const Node* n) {
    const blib::Rect r = worldBox(n);
    return Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

// A layer that takes every touch on the window away from what is drawn below it.
bool coversWindow(const Node* n) {
    // Widgets swallow the touches they take, but only those that begin on them (a scroll view's on its view).
    if (dynamic_cast<const Widget*>(n) || !events()->hasSwallowingTouchListener(n)) return false;
    const blib::Size visible = director()->getVisibleSize();
    const Vec2 origin = director()->getVisibleOrigin();
    return worldBox(n).containsPoint(origin + Vec2(visible.width / 2, visible.height / 2));
}

template <class T>
T* ancestorOf(Node* n) {
    for (Node* p = n; p; p = p->getParent())
        if (auto* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
}

Home* homePage() {
    Pages* pages = Pages::getInstance();
    if (!pages || !pages->isOpened(PAGE_HOME)) return nullptr;
    return dynamic_cast<Home*>(pages->getRegistered(PAGE_HOME));
}

// Moves the map so that `w` (a node on it) is in the middle of its view.
void scrollIntoView(Widget* w) {
    auto* view = ancestorOf<blib::ScrollView>(w->getParent());
    if (!view) return;
    const float inner = view->getInnerContainerSize().height, height = view->getContentSize().height;
    const Vec2 at = view->getInnerContainer()->convertToNodeSpace(centreOf(w));
    const float y = std::clamp(height / 2 - at.y, std::min(0.0f, height - inner), 0.0f);
    view->stopAutoScroll();
    view->setInnerContainerPosition(Vec2(view->getInnerContainerPosition().x, y));
}
}  // namespace

void KeyRouter::install() {
    if (s_router) return;
    Controls::install();
    s_router = new KeyRouter();
    Dump::setProvider("keys", [] { return s_router ? s_router->dumpJson() : nullptr; });
}

void KeyRouter::uninstall() {
    delete s_router;
    s_router = nullptr;
    Dump::removeProvider("keys");
}

KeyRouter* KeyRouter::get() { return s_router; }

KeyRouter::KeyRouter() : m_battle(std::make_unique<BattleKeys>()) {
    m_keys = blib::EventListenerKeyboard::create();
    m_keys->retain();
    m_keys->onKeyPressed = [this](KeyCode k, void* e) { onKey(k, true, static_cast<blib::EventKeyboard*>(e)); };
    m_keys->onKeyReleased = [this](KeyCode k, void* e) { onKey(k, false, static_cast<blib::EventKeyboard*>(e)); };
    events()->addEventListenerWithFixedPriority(m_keys, kPriority);

    m_pointer = blib::EventListenerTouchOneByOne::create();
    m_pointer->retain();
    m_pointer->onTouchBegan = [this](blib::Touch*, void*) {
        if (!m_tapping) pointerUsed();
        return false;
    };
    events()->addEventListenerWithFixedPriority(m_pointer, kPriority);

    m_wheel = events()->addCustomEventListener(blib::MouseWheel::EVENT, [this](blib::EventCustom* e) {
        onWheel(*static_cast<blib::MouseWheel*>(e->getUserData()));
    });
    m_wheel->retain();
    // Below zero: Pages::pause stops the updates of priority 0 and more, and the pause page needs the keys.
    director()->getScheduler()->scheduleUpdate(this, -10, false, [this](float dt) { update(dt); });
}

KeyRouter::~KeyRouter() {
    if (blib::Director::exists()) {
        director()->getScheduler()->unscheduleUpdate(this);
        events()->removeEventListener(m_keys);
        events()->removeEventListener(m_pointer);
        events()->removeEventListener(m_wheel);
    }
    if (m_ring) m_ring->removeFromParent();
    m_keys->release();
    m_pointer->release();
    m_wheel->release();
}

Widget* KeyRouter::focus() const { return m_focus.get(); }

KeyRouter::Scope KeyRouter::scope() {
    Scope s;
    std::vector<Node*> roots;
    if (Node* scene = director()->getRunningScene()) roots.push_back(scene);
    if (Node* top = director()->getNotificationNode()) roots.push_back(top);
    for (Node* root : roots)
        root->walkInDrawOrder([&s](Node* n) {
            if (n->isPausedForEvents()) return;
            if (coversWindow(n)) {
                s.blocker = n;
                s.widgets.clear();
                return;
            }
            auto* w = dynamic_cast<Widget*>(n);
            if (!w || dynamic_cast<blib::ScrollView*>(w)) return;
            if (w->isEnabled() && w->isTouchEnabled() && w->isVisibleInTree()) s.widgets.push_back(w);
        });
    return s;
}

int KeyRouter::nearestInDirection(Vec2 from, Vec2 dir, const std::vector<Vec2>& candidates) {
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Vec2 d = candidates[i] - from;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Straight ahead wins over nearer but far to the side.
        const float score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The level takes the keys when nothing covers it but its own layers (the objective view, the block while
// it gets ready).
bool KeyRouter::levelHasKeys(const Scope& s) const {
    Battle* b = levelOnScreen();
    if (!b || !b->isRunning()) return false;
    return !s.blocker || s.blocker == b || s.blocker->getParent() == b;
}

Widget* KeyRouter::defaultWidget(const Scope& s) const {
    if (s.widgets.empty()) return nullptr;
    Node* page = s.blocker ? s.blocker->getParent() : nullptr;
    // The shop's main buttons buy: it starts on its close button.
    if (page && Pages::getInstance() && page == Pages::getInstance()->getRegistered(PAGE_ITEM))
        if (Widget* w = findFrame(s, "bt_close")) return w;
    if (!s.blocker)
        if (Home* home = homePage()) {
            const unsigned i = home->scrollTargetIndex();
            if (i < Home::m_stgPoints.size()) {
                Widget* point = Home::m_stgPoints[i];
                if (std::find(s.widgets.begin(), s.widgets.end(), point) != s.widgets.end()) return point;
            }
        }
    for (const char* frame : {"h_start", "bt_1", "bt_7"})
        if (Widget* w = findFrame(s, frame)) return w;
    return s.widgets.front();
}

Widget* KeyRouter::backWidget(const Scope& s) const {
    for (const char* frame : {"bt_close", "bt_close_1"})
        if (Widget* w = findFrame(s, frame)) return w;
    Node* page = s.blocker ? s.blocker->getParent() : nullptr;
    if (page && dynamic_cast<Win*>(page)) return findFrame(s, "bt_7");  // back to the map
    if (!s.widgets.empty() && ancestorOf<PageQuitGame>(s.widgets.front())) return findFrame(s, "bt_6");
    // The map's way back is its options button, whose panel holds the back button.
    if (!s.blocker && homePage()) return findFrame(s, "bt_opt");
    return nullptr;
}

void KeyRouter::onKey(KeyCode key, bool pressed, blib::EventKeyboard* event) {
    if (key == KeyCode::ESCAPE) key = KeyCode::BACK;
    if (key == KeyCode::SHIFT) m_shift = pressed;
    if (!pressed) {
        // A held direction is let go wherever the focus went meanwhile.
        if (Battle* b = levelOnScreen()) m_battle->onKey(b, key, false, m_shift);
        if (m_consumed.erase(key) && event) event->stopPropagation();
        return;
    }
    // Typing into a text field keeps every key but the back key.
    if (blib::Ime::hasFocus() && key != KeyCode::BACK) return;
    if (onPress(key)) {
        m_consumed.insert(key);
        if (event) event->stopPropagation();
    }
}

bool KeyRouter::onPress(KeyCode key) {
    const Scope s = scope();
    if (levelHasKeys(s)) {
        Battle* b = levelOnScreen();
        // The objective view and the ready layer wait for a tap.
        if (s.blocker && (Controls::is(Action::FIRE, key) || key == KeyCode::ENTER) && b->state == PREPARING) {
            tap(centreOf(s.blocker));
            return true;
        }
        if (const int item = Controls::itemForKey(key)) {
            if (Widget* button = dynamic_cast<Widget*>(b->itemButton(item - 1))) press(button);
            return true;
        }
        setFocus(nullptr);
        return m_battle->onKey(b, key, true, m_shift);
    }
    if (Controls::is(Action::BACK, key) || (key == KeyCode::P && s.blocker &&
                                            s.blocker->getParent() == Pages::getInstance()->getRegistered(PAGE_PAUSE))) {
        if (Widget* back = backWidget(s)) {
            press(back);
            return true;
        }
        if (PageOption::s_instance && s.blocker && ancestorOf<PageOption>(s.blocker)) {
            PageOption::s_instance->close([] { PageOption::destoryInstance(); });
            return true;
        }
        return false;
    }
    if (Controls::is(Action::PRESS, key)) {
        Widget* target = m_focus && std::find(s.widgets.begin(), s.widgets.end(), m_focus.get()) != s.widgets.end()
                             ? m_focus.get()
                             : defaultWidget(s);
        if (target) {
            press(target);
            return true;
        }
        // A layer that waits for a tap anywhere (the map's first-touch block, a dialog coming in).
        if (s.blocker) {
            tap(centreOf(s.blocker));
            return true;
        }
        return false;
    }
    if (Controls::is(Action::FOCUS, key)) {
        moveFocus(s, key);
        return !s.widgets.empty();
    }
    if (Controls::is(Action::SCROLL, key)) {
        if (s.blocker) return false;
        Home* home = homePage();
        if (!home || !home->getScrollView()) return false;
        const float page = home->getScrollView()->getContentSize().height * kPageShare;
        scrollMap(key == KeyCode::PAGE_UP ? page : -page);
        return true;
    }
    return false;
}

void KeyRouter::moveFocus(const Scope& s, KeyCode key) {
    if (s.widgets.empty()) return;
    auto current = std::find(s.widgets.begin(), s.widgets.end(), m_focus.get());
    // The first key shows where the focus is before moving it.
    if (!m_visible || current == s.widgets.end()) {
        setFocus(current == s.widgets.end() ? defaultWidget(s) : m_focus.get());
        return;
    }
    const size_t i = static_cast<size_t>(current - s.widgets.begin()), n = s.widgets.size();
    if (key == KeyCode::TAB) {
        setFocus(s.widgets[m_shift ? (i + n - 1) % n : (i + 1) % n]);
        return;
    }
    const Vec2 dir = key == KeyCode::LEFT ? Vec2(-1, 0) : key == KeyCode::RIGHT ? Vec2(1, 0)
                   : key == KeyCode::UP   ? Vec2(0, 1)
                                          : Vec2(0, -1);
    std::vector<Vec2> centres;
    for (Widget* w : s.widgets) centres.push_back(centreOf(w));
    const int next = nearestInDirection(centres[i], dir, centres);
    if (next >= 0) setFocus(s.widgets[static_cast<size_t>(next)]);
}

void KeyRouter::setFocus(Widget* w) {
    m_focus = w;
    m_visible = w != nullptr;
    if (w) scrollIntoView(w);
    drawRing();
}

void KeyRouter::press(Widget* w) {
    scrollIntoView(w);
    tap(centreOf(w));
}

void KeyRouter::tap(Vec2 at) {
    m_tapping = true;
    events()->dispatchTouchBegan(kKeyTouchId, at);
    events()->dispatchTouchEnded(kKeyTouchId, at);
    m_tapping = false;
}

bool KeyRouter::scrollMap(float units) {
    Home* home = homePage();
    blib::ScrollView* view = home ? home->getScrollView() : nullptr;
    if (!view) return false;
    const float low = std::min(0.0f, view->getContentSize().height - view->getInnerContainerSize().height);
    const Vec2 at = view->getInnerContainerPosition();
    // Up the map (towards later stages) moves the container down.
    view->stopAutoScroll();
    view->setInnerContainerPosition(Vec2(at.x, std::clamp(at.y - units, low, 0.0f)));
    // A focus left off the view comes to the point nearest its middle.
    if (m_visible && m_focus && ancestorOf<blib::ScrollView>(m_focus.get()) == view) {
        const Vec2 middle = centreOf(view);
        Widget* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (Widget* w : scope().widgets) {
            if (ancestorOf<blib::ScrollView>(w) != view) continue;
            const float d = std::fabs(centreOf(w).y - middle.y);
            if (d < best) best = d, nearest = w;
        }
        m_focus = nearest;
        drawRing();
    }
    return true;
}

void KeyRouter::onWheel(const blib::MouseWheel& wheel) {
    if (scope().blocker || !homePage()) return;
    scrollMap(wheel.lines * kWheelUnits);
}

void KeyRouter::pointerUsed() {
    m_visible = false;
    m_battle->pointerUsed();
    drawRing();
}

void KeyRouter::update(float dt) {
    m_time += dt;
    // Nothing to follow while neither the focus nor the level's keys are in use: a still screen costs nothing.
    if (!m_visible && !(m_battle->isActive() && levelOnScreen())) {
        if (m_ring && m_ring->isVisible()) drawRing();
        return;
    }
    const Scope s = scope();
    if (Battle* b = levelOnScreen(); b && b->isRunning() && levelHasKeys(s))
        m_battle->update(b, dt, m_shift);
    else
        m_battle->releaseAll();
    // When the page under the focus is covered or goes, the focus moves to the main button of what is on top.
    if (m_visible && std::find(s.widgets.begin(), s.widgets.end(), m_focus.get()) == s.widgets.end())
        m_focus = levelHasKeys(s) ? nullptr : defaultWidget(s);
    drawRing();
}

// Four bars round the focused button, pulsing gently, drawn above everything on the running scene.
void KeyRouter::drawRing() {
    Node* scene = director()->getRunningScene();
    Widget* w = m_focus.get();
    const bool show = m_visible && w && w->isRunning() && w->isVisibleInTree() && scene;
    if (!show) {
        if (m_ring) m_ring->setVisible(false);
        return;
    }
    if (!m_ring) {
        m_ring = blib::Node::create();
        for (int i = 0; i < 8; ++i) {
            // Four dark bars under four light ones, so the ring reads on light and dark art alike.
            auto* bar = blib::LayerColor::create(i < 4 ? blib::Color4B{40, 20, 0, 200} : blib::Color4B{255, 236, 80, 255});
            bar->setTag(i);
            m_ring->addChild(bar, i < 4 ? 0 : 1);
        }
    }
    if (m_ring->getParent() != scene) {
        m_ring->removeFromParent();
        scene->addChild(m_ring.get(), kRingZ);
    }
    m_ring->setVisible(true);
    const blib::Rect r = worldBox(w);
    const float pad = kRingPad + 2 * std::sin(static_cast<float>(m_time) * 6.0f);
    const float x0 = r.origin.x - pad, y0 = r.origin.y - pad;
    const float x1 = r.origin.x + r.size.width + pad, y1 = r.origin.y + r.size.height + pad;
    for (int i = 0; i < 8; ++i) {
        Node* bar = m_ring->getChildByTag(i);
        const float t = i < 4 ? kRingWidth + 4 : kRingWidth;
        const float o = i < 4 ? 2 : 0;  // the dark bars stand out on both sides
        const float xa = x0 - o, ya = y0 - o, xb = x1 + o, yb = y1 + o;
        switch (i % 4) {
            case 0: bar->setPosition(xa, yb - t); bar->setContentSize(blib::Size(xb - xa, t)); break;
            case 1: bar->setPosition(xa, ya); bar->setContentSize(blib::Size(xb - xa, t)); break;
            case 2: bar->setPosition(xa, ya); bar->setContentSize(blib::Size(t, yb - ya)); break;
            default: bar->setPosition(xb - t, ya); bar->setContentSize(blib::Size(t, yb - ya)); break;
        }
    }
}

cJSON* KeyRouter::dumpJson() const {
    cJSON* o = cJSON_CreateObject();
    if (m_focus && m_focus->isRunning()) {
        const Vec2 c = centreOf(m_focus.get());
        cJSON* at = cJSON_AddArrayToObject(o, "focus");
        cJSON_AddItemToArray(at, cJSON_CreateNumber(std::round(c.x)));
        cJSON_AddItemToArray(at, cJSON_CreateNumber(std::round(c.y)));
    } else {
        cJSON_AddNullToObject(o, "focus");
    }
    cJSON_AddBoolToObject(o, "focus_visible", m_visible && m_focus);
    cJSON_AddNumberToObject(o, "aim_angle", m_battle->angle());
    cJSON_AddBoolToObject(o, "controls_open", PageControls::current() != nullptr);
    return o;
}
