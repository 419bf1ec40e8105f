/*
 * Keeps the scene tree: ownership of children, transforms, displayed colour and opacity, the enter
 * and exit lifecycle, and drawing. A parent retains its children, while a child's m_parent is a
 * plain pointer. Geometry setters only store the value and mark the local transform dirty, and the
 * next read works it out; world transforms are composed through the parents on demand. Actions,
 * timers and event listeners are kept by the Director's managers on the node's behalf, so the node
 * has to remove them there before it is freed.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

namespace blib {
namespace {
unsigned s_globalArrival = 0;

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }
EventDispatcher* eventDispatcher() { return Director::getInstance()->getEventDispatcher(); }
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Nothing the engine keeps may point at a freed node.
    if (Director::exists()) {
        scheduler()->unscheduleAllForTarget(this);
        actionManager()->removeAllActionsFromTarget(this);
        eventDispatcher()->removeEventListenersForTarget(this);
    }
    // A child that others retain outlives this node, so its parent pointer is cleared before the
    // release.
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->release();
    }
    if (m_userObject) m_userObject->release();
}

Node* Node::create() {
    auto* n = new Node();
    n->init();
    n->autorelease();
    return n;
}

void Node::setPosition(const Vec2& p) {
    m_position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& a) {
    m_anchorPoint = a;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    m_ignoreAnchor = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& s) {
    m_contentSize = s;
    markTransformDirty();
}

void Node::setScaleX(float s) {
    m_scaleX = s;
    markTransformDirty();
}

void Node::setScaleY(float s) {
    m_scaleY = s;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    markTransformDirty();
}

AffineTransform Node::getNodeToParentTransform() const {
    if (!m_transformDirty) return m_transform;
    // Clockwise on screen with y up is a negative mathematical angle.
    const float radians = -m_rotation * std::numbers::pi_v<float> / 180.0f;
    // At rotation 90 the angle is -pi/2, so cr is 0 and sr is -1: at scale 1 the local point (1,
    // 0) turns to (0, -1), a quarter turn clockwise.
    const float cr = std::cos(radians), sr = std::sin(radians);
    AffineTransform t;
    t.a = cr * m_scaleX;
    t.b = sr * m_scaleX;
    t.c = -sr * m_scaleY;
    t.d = cr * m_scaleY;
    const Vec2 ap = getAnchorPointInPoints();
    Vec2 origin = m_position;
    // Shifts origin so that the position places the corner (0, 0) of an unscaled, unrotated node
    // rather than its anchor. With ap (50, 25) and position (10, 10), origin becomes (60, 35) and
    // the translation below comes back to (10, 10).
    if (m_ignoreAnchor) origin += ap;
    // The translation puts the anchor on origin, whatever the scale and rotation. Along x with no
    // rotation, scale 2, ap.x 10 and origin.x 100, tx is 100 - 20 = 80, and local 10 lands on 2 *
    // 10 + 80 = 100.
    t.tx = origin.x - (t.a * ap.x + t.c * ap.y);
    t.ty = origin.y - (t.b * ap.x + t.d * ap.y);
    m_transform = t;
    m_transformDirty = false;
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left so that its transform applies after the child's. The
    // product is not cached, so the cost grows with the depth.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(const Vec2& local) const { return getNodeToWorldTransform().apply(local); }
Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
    return convertToNodeSpace(world) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& local) const {
    return convertToWorldSpace(local + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    const AffineTransform t = getNodeToParentTransform();
    // Rotation can make any corner the outermost, so all four are transformed. A 100 by 50 node at
    // scale 1 turned by 90 degrees gives a box about 50 wide and 100 high, in the parent's space.
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({m_contentSize.width, 0}),
                             t.apply({0, m_contentSize.height}),
                             t.apply({m_contentSize.width, m_contentSize.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void Node::addChild(Node* child) { addChild(child, child ? child->m_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) {
    assert(child && "addChild: child must not be null");
    assert(!child->m_parent && "addChild: the child already has a parent; remove it first");
    assert(child != this && "addChild: a node cannot be its own child");
    if (!child || child->m_parent || child == this) return;
    insertChild(child, localZOrder);
    // The parent's own onEnter() has already begun, so a child added now gets both enter calls at
    // once; under a parent that is not running it waits for the parent's onEnter().
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    if (m_cascadeColor) child->updateDisplayedColor(m_displayedColor);
    if (m_cascadeOpacity) child->updateDisplayedOpacity(m_displayedOpacity);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->m_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->m_name = name;
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z) {
    // The parent's reference, given back in detachChild() or the destructor. The list is sorted
    // not here but at the next visit() or walkInDrawOrder(), so until then its order need not be
    // the drawing order.
    child->retain();
    child->m_parent = this;
    child->m_localZOrder = z;
    child->m_arrival = ++s_globalArrival;
    m_children.push_back(child);
    m_reorderDirty = true;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    detachChild(child, static_cast<size_t>(it - m_children.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // Keep the child alive through its exit handlers, which may drop other references to it.
    child->retain();
    // The exit handlers run while the child is still in m_children and its m_parent is set, so
    // they can still reach the parent.
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the child keeps its timers, actions and listeners, and adding it again under
    // a running node resumes them through onEnter().
    if (cleanup) child->cleanup();
    // onExit may have reordered or removed siblings: find the child again.
    if (index >= m_children.size() || m_children[index] != child) {
        auto it = std::find(m_children.begin(), m_children.end(), child);
        index = it == m_children.end() ? m_children.size() : static_cast<size_t>(it - m_children.begin());
    }
    // When a handler has already taken the child out, index equals the size and the parent's
    // reference is not given back twice.
    if (index < m_children.size()) {
        m_children.erase(m_children.begin() + static_cast<long>(index));
        child->m_parent = nullptr;
        child->release();
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!m_children.empty()) detachChild(m_children.back(), m_children.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : m_children)
        if (c->m_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_localZOrder = z;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->m_parent != this) return;
    child->m_localZOrder = localZOrder;
    // A fresh arrival number puts the child behind its equals in the sorted list, even at an
    // unchanged z: with A and B both at 0, reordering A to 0 draws it after B.
    child->m_arrival = ++s_globalArrival;
    m_reorderDirty = true;
}

void Node::sortAllChildren() {
    if (!m_reorderDirty) return;
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* l, const Node* r) {
        return l->m_localZOrder != r->m_localZOrder ? l->m_localZOrder < r->m_localZOrder
                                                    : l->m_arrival < r->m_arrival;
    });
    m_reorderDirty = false;
}

void Node::setUserObject(Ref* object) {
    // Retained before the old one is released, so that setting the object already held does not
    // free it.
    if (object) object->retain();
    if (m_userObject) m_userObject->release();
    m_userObject = object;
}

void Node::setOpacity(uint8_t opacity) {
    m_realOpacity = opacity;
    uint8_t parentOpacity = (m_parent && m_parent->m_cascadeOpacity) ? m_parent->m_displayedOpacity : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // m_realOpacity stays untouched, so a child regains its own value when the parent returns to
    // 255. The division rounds down: 128 under 128 gives 16384 / 255 = 64.
    m_displayedOpacity = static_cast<uint8_t>(m_realOpacity * parentOpacity / 255);
    if (m_cascadeOpacity)
        for (Node* c : m_children) c->updateDisplayedOpacity(m_displayedOpacity);
}

void Node::setColor(const Color3B& color) {
    m_realColor = color;
    Color3B parentColor = (m_parent && m_parent->m_cascadeColor) ? m_parent->m_displayedColor : Color3B::WHITE;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parent) {
    m_displayedColor = {static_cast<uint8_t>(m_realColor.r * parent.r / 255),
                        static_cast<uint8_t>(m_realColor.g * parent.g / 255),
                        static_cast<uint8_t>(m_realColor.b * parent.b / 255)};
    if (m_cascadeColor)
        for (Node* c : m_children) c->updateDisplayedColor(m_displayedColor);
}

void Node::setCascadeOpacityEnabled(bool on) {
    m_cascadeOpacity = on;
    // Turning the cascade off recomputes the children against full opacity, which gives each its
    // own value back.
    for (Node* c : m_children) c->updateDisplayedOpacity(on ? m_displayedOpacity : 255);
}

void Node::setCascadeColorEnabled(bool on) {
    m_cascadeColor = on;
    for (Node* c : m_children) c->updateDisplayedColor(on ? m_displayedColor : Color3B::WHITE);
}

namespace {
// Lifecycle handlers may add or remove children: walk a retained copy.
template <class Fn>
void forEachChild(const std::vector<Node*>& children, Fn fn) {
    std::vector<Node*> copy = children;
    // All are retained before the first call, since one handler may remove and release a later
    // sibling.
    for (Node* c : copy) c->retain();
    for (Node* c : copy) fn(c);
    for (Node* c : copy) c->release();
}
}  // namespace

void Node::onEnter() {
    // Set before the children are walked, so that a child added by a handler enters through
    // addChild(). The m_running test below then keeps a child that was removed and added again
    // from entering twice.
    m_running = true;
    forEachChild(m_children, [this](Node* c) {
        if (c->m_parent == this && !c->m_running) c->onEnter();
    });
    resume();
    if (m_onEnterCallback) m_onEnterCallback();
}

void Node::onEnterTransitionDidFinish() {
    forEachChild(m_children, [this](Node* c) {
        if (c->m_parent == this) c->onEnterTransitionDidFinish();
    });
    if (m_onEnterFinishedCallback) {
        auto fn = m_onEnterFinishedCallback;  // the callback may replace itself
        fn();
    }
}

void Node::onExitTransitionDidStart() {
    forEachChild(m_children, [this](Node* c) {
        if (c->m_parent == this) c->onExitTransitionDidStart();
    });
}

void Node::onExit() {
    // Cleared first, so that a child added by an exit handler is not entered.
    m_running = false;
    pause();
    forEachChild(m_children, [this](Node* c) {
        if (c->m_parent == this && c->m_running) c->onExit();
    });
    if (m_onExitCallback) {
        auto fn = m_onExitCallback;
        fn();
    }
}

void Node::cleanup() {
    // Reaches the whole subtree. Listeners are unregistered, not paused, so a node that is used
    // again has to add them anew.
    stopAllActions();
    unscheduleAllCallbacks();
    eventDispatcher()->removeEventListenersForTarget(this);
    forEachChild(m_children, [](Node* c) { c->cleanup(); });
}

Action* Node::runAction(Action* action) {
    assert(action && "runAction: action must not be null");
    // On a node that is not running the action is added paused, and resume() in onEnter() starts
    // it.
    actionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { actionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The closure holds a plain this, so the timer must not outlive the node; the destructor
    // unschedules everything for it.
    scheduler()->scheduleUpdate(this, priority, !m_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

void Node::schedule(Scheduler::TimerFn fn, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler()->schedule(std::move(fn), this, interval, repeat, delay, !m_running, key);
}

void Node::schedule(Scheduler::TimerFn fn, float interval, const std::string& key) {
    schedule(std::move(fn), interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(Scheduler::TimerFn fn, const std::string& key) { schedule(std::move(fn), 0.0f, key); }

void Node::scheduleOnce(Scheduler::TimerFn fn, float delay, const std::string& key) {
    schedule(std::move(fn), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }
void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }
bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::pause() {
    // Only this node is paused, not its children. The flag also silences its bound listeners
    // through isPausedForEvents().
    m_paused = true;
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resume() {
    m_paused = false;
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

bool Node::isPausedForEvents() const { return m_paused || !m_running; }

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (!m_visible) return;
    sortAllChildren();
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    // The return for a hidden node lies above this, so begin and end stay paired around the whole
    // subtree.
    if (m_ambient && renderer) renderer->beginAmbient();
    // Children with negative z are drawn before the node itself, the others after it: z -1, 0 and
    // 2 give -1, the node, 0, 2. Without a renderer the walk still sorts the children and
    // refreshes the transforms.
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->visit(renderer, world, parentDirty);
    if (renderer) draw(renderer, world);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, world, parentDirty);
    if (m_ambient && renderer) renderer->endAmbient();
}

// Must keep the same order as visit(), because EventDispatcher::ordered() reverses it to let the
// topmost node hear first. The loops run over m_children itself, so fn must not add or remove
// nodes.
void Node::walkInDrawOrder(const std::function<void(Node*)>& fn, bool includeInvisible) {
    if (!m_visible && !includeInvisible) return;
    sortAllChildren();
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->walkInDrawOrder(fn, includeInvisible);
    fn(this);
    for (; i < m_children.size(); ++i) m_children[i]->walkInDrawOrder(fn, includeInvisible);
}

}  // namespace blib
