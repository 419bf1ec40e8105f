#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Types.h"

namespace blib {

class Action;
class Renderer;
class Scene;

// The scene-graph node: a transform (position, anchor, size, scale, rotation), an ordered list of retained
// children, colour and opacity that can cascade to the children, and the lifecycle every node runs when it
// enters and leaves the running scene. Rotation is in degrees, clockwise on screen, as on the phone build.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init() { return true; }

    // Transform.
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const {
        return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
    }
    // Layers and scenes place their bottom-left corner at their position whatever their anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return m_contentSize; }
    void setScale(float s) { setScaleX(s); setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }

    // Parent-space transform of this node, and the transforms to and from world (design) space.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    // Like the two above, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& world) const;
    Vec2 convertToWorldSpaceAR(const Vec2& local) const;
    // The node's rectangle in its parent's space (an axis-aligned box around the transformed content).
    Rect getBoundingBox() const;

    // Tree.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // With cleanup the child's actions, timers and listeners stop; without, they resume if it is added again.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByTag(int tag) const { return dynamic_cast<T>(getChildByTag(tag)); }
    template <class T>
    T getChildByName(const std::string& name) const { return dynamic_cast<T>(getChildByName(name)); }
    const std::vector<Node*>& getChildren() const { return m_children; }
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    // Only clears the link; the parent's list is not touched (the caller detached the node already).
    void setParent(Node* parent) { m_parent = parent; }
    Scene* getScene() const;

    // Z-order among siblings; equal z keeps the order of arrival.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }
    void reorderChild(Node* child, int localZOrder);
    // Children in drawing order (sorted by z, then arrival).
    void sortAllChildren();

    // Identity and user data.
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return m_userObject; }

    // Visibility, opacity (0-255) and colour; the displayed values are multiplied down the tree when the
    // parent cascades them.
    virtual void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_realOpacity; }
    uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return m_realColor; }
    const Color3B& getDisplayedColor() const { return m_displayedColor; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // Lifecycle. Overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, timers and listeners of this node and all its children.
    virtual void cleanup();
    bool isRunning() const { return m_running; }
    // Callbacks run after the node's own handling; others (the page registry) replace them freely.
    void setOnEnterCallback(std::function<void()> fn) { m_onEnterCallback = std::move(fn); }
    void setOnEnterTransitionDidFinishCallback(std::function<void()> fn) { m_onEnterFinishedCallback = std::move(fn); }
    void setOnExitCallback(std::function<void()> fn) { m_onExitCallback = std::move(fn); }
    const std::function<void()>& getOnEnterTransitionDidFinishCallback() const { return m_onEnterFinishedCallback; }
    const std::function<void()>& getOnExitCallback() const { return m_onExitCallback; }

    // Actions (through the director's action manager).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Scheduling (through the director's scheduler); timers are keyed per node.
    virtual void update(float /*dt*/) {}
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(Scheduler::TimerFn fn, float interval, unsigned repeat, float delay, const std::string& key);
    void schedule(Scheduler::TimerFn fn, float interval, const std::string& key);
    void schedule(Scheduler::TimerFn fn, const std::string& key);  // every frame
    void scheduleOnce(Scheduler::TimerFn fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Pauses or resumes this node's actions, timers and event listeners (not its children's).
    virtual void pause();
    virtual void resume();
    // Paused by pause(), or not running in a scene.
    bool isPausedForEvents() const;

    // Drawing. visit() walks the tree in drawing order (children with z < 0, the node, the rest);
    // draw() paints the node itself with its world transform. A node without a renderer draws nothing.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty);
    virtual void draw(Renderer* /*renderer*/, const AffineTransform& /*world*/) {}
    // Ambient decoration (drifting clouds, idle loops, a pulsing button): while nothing else on the screen
    // changes, a window shows this subtree's motion at a lower rate. Its changes are still all drawn.
    void setAmbient(bool on) { m_ambient = on; }
    bool isAmbient() const { return m_ambient; }
    // Walks the tree in drawing order, calling fn(node) for every node (no drawing). Touch priority uses
    // it with invisible nodes included: as on the phone engine, hiding a node does not stop its listeners.
    void walkInDrawOrder(const std::function<void(Node*)>& fn, bool includeInvisible = false);

protected:
    Node();
    ~Node() override;
    void markTransformDirty() { m_transformDirty = true; }
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchor = false;
    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;

    std::vector<Node*> m_children;
    Node* m_parent = nullptr;
    bool m_reorderDirty = false;
    int m_localZOrder = 0;
    unsigned m_arrival = 0;

    int m_tag = INVALID_TAG;
    std::string m_name;
    void* m_userData = nullptr;
    Ref* m_userObject = nullptr;

    bool m_visible = true;
    bool m_ambient = false;
    uint8_t m_realOpacity = 255, m_displayedOpacity = 255;
    Color3B m_realColor, m_displayedColor;
    bool m_cascadeOpacity = false, m_cascadeColor = false;

    bool m_running = false;
    bool m_paused = false;
    std::function<void()> m_onEnterCallback;
    std::function<void()> m_onEnterFinishedCallback;
    std::function<void()> m_onExitCallback;
};

}  // namespace blib
