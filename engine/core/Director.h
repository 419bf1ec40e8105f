#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FitArea.h"
#include "engine/core/Types.h"

namespace blib {

class ActionManager;
class EventDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;
class View;

// Owns the frame loop, the scene stack, the notification node and the engine's systems (scheduler,
// action manager, event dispatcher). One frame: scene change (if one is pending), scheduled updates and
// actions, drawing, then the autorelease pool is drained. Headless views get frames of exactly 1/60 s
// back to back on the virtual clock; windowed views get the real elapsed time.
class Director final {
public:
    static Director* getInstance();
    static bool exists();
    static void destroyInstance();

    Scheduler* getScheduler() const { return m_scheduler.get(); }
    ActionManager* getActionManager() const { return m_actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return m_eventDispatcher.get(); }

    // The view is owned by the host; it must outlive the frame loop.
    void setView(View* view);
    View* getView() const { return m_view; }
    Renderer* getRenderer() const;
    bool isHeadless() const;

    // The design size, fitted to the frame: with no border (scale to cover; a design size of the frame's
    // aspect ratio loses nothing), or whole in the middle of a frame of another shape (show all).
    void setDesignResolutionSize(float width, float height, FitPolicy policy = FitPolicy::NoBorder);
    // Fits the design again, by the same policy, to a frame that changed size (a resized window).
    void refitToFrame() { setDesignResolutionSize(m_designSize.width, m_designSize.height, m_fitPolicy); }
    FitPolicy getFitPolicy() const { return m_fitPolicy; }
    // The part of the frame, in pixels from its top-left corner, that the design is drawn into.
    Rect getFitArea() const { return m_fitArea; }
    Size getWinSize() const { return m_designSize; }
    Size getVisibleSize() const { return m_visibleSize; }
    Vec2 getVisibleOrigin() const { return m_visibleOrigin; }
    Size getFrameSize() const;
    // Design units per pixel is 1 / getFitScale().
    float getFitScale() const { return m_fitScale; }
    void setContentScaleFactor(float f) { m_contentScale = f; }
    float getContentScaleFactor() const { return m_contentScale; }

    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    // With a window, every frame still advances by the animation interval rather than by the time that
    // passed (frames are paced to it as usual): for watching a recorded run whose frame times are given.
    void setFixedStep(bool on) { m_fixedStep = on; }

    // Scene stack. The changes asked for during a frame are queued and all applied, in order, at the
    // start of the next one; only the scene on top at the end enters, and the one that was running exits
    // (a scene pushed and popped within the frame never enters). Popping the last scene ends the director
    // and drops the changes queued after it.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene; }
    const std::vector<Scene*>& getSceneStack() const { return m_sceneStack; }
    bool hasPendingScene() const { return !m_pending.empty(); }
    // The scene on top once the queued changes are applied (null when nothing is queued).
    Scene* getPendingScene() const;

    // Drawn above every scene and hears touches first; it runs its entering only when told to.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return m_notificationNode; }

    // One frame of `dt` seconds (the virtual clock advances by dt when it is in use).
    void drawFrame(double dt);
    // Headless runs that only want a picture now and then: frames update the scenes but draw nothing, so a
    // scripted test or a bot costs what its simulation costs. drawScene() draws the scenes as they stand
    // (without advancing anything) whenever a picture is asked for. With `drawLastFrame`, run() draws once
    // more as it stops, so that the view holds the last frame afterwards (a first drawing can take a
    // while: textures go to the renderer then, so it is left out when no one wants that picture).
    void setDrawOnDemand(bool on, bool drawLastFrame = false) {
        m_drawOnDemand = on;
        m_drawLastFrame = drawLastFrame;
    }
    bool isDrawOnDemand() const { return m_drawOnDemand; }
    // On a renderer that keeps its picture, a frame in which only ambient decoration moved is shown at
    // most once per this many seconds (1/20 by default), unless a touch or a key came in the last half
    // second; any other change is shown at once. 0 shows every frame.
    void setAmbientInterval(double seconds) { m_ambientInterval = seconds; }
    double getAmbientInterval() const { return m_ambientInterval; }
    // The time from the start of one window frame to the next. While the screen is still (on a renderer
    // that keeps its picture, nothing but ambient motion for half a second and no touch or key), frames
    // come at the ambient rate, and an event ends the wait early; otherwise the animation interval.
    double getFrameInterval() const;
    // False when there is no renderer to draw with.
    bool drawScene();
    // Runs frames until end() (or the view closes); `maxFrames` 0 means no limit.
    void run(uint64_t maxFrames = 0);
    // The app went to the background: no frames are drawn (events are still pumped) until restarted.
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }
    // Asks the loop to stop after the current frame.
    void end() { m_ending = true; }
    bool isEnding() const { return m_ending; }
    // Runs the first shutdown hook, resets the scenes and the notification node, drains the pool, lets go
    // of the view, then runs the second hook. run() does this itself when the loop stops.
    void purge();

    // Called before every frame, before the scene change (a script drives input from here).
    void setBeforeFrameHook(std::function<void()> fn) { m_beforeFrame = std::move(fn); }
    void setShutdownHooks(std::function<void()> first, std::function<void()> second);

    uint64_t getTotalFrames() const { return m_totalFrames; }
    // Game seconds elapsed over all frames.
    double getGameTime() const { return m_gameTime; }
    double getLastDelta() const { return m_lastDelta; }

private:
    Director();
    ~Director();
    enum class SceneOp { Push, Replace, Pop };
    struct PendingChange {
        SceneOp op;
        Scene* scene;  // retained while queued; null for a pop
    };
    void queueChange(SceneOp op, Scene* scene);
    void recordScene(Renderer* r);
    void drawChangedScene();
    void applyPendingScene();

    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<EventDispatcher> m_eventDispatcher;
    View* m_view = nullptr;

    Size m_designSize{640, 960};
    Size m_visibleSize{640, 960};
    Vec2 m_visibleOrigin;
    float m_fitScale = 1.0f;
    FitPolicy m_fitPolicy = FitPolicy::NoBorder;
    Rect m_fitArea{0, 0, 640, 960};
    float m_contentScale = 1.0f;
    double m_animationInterval = 1.0 / 60.0;
    bool m_fixedStep = false;

    std::vector<Scene*> m_sceneStack;  // retained
    Scene* m_runningScene = nullptr;
    std::vector<PendingChange> m_pending;
    Node* m_notificationNode = nullptr;  // retained

    std::function<void()> m_beforeFrame;
    std::function<void()> m_shutdownFirst, m_shutdownSecond;
    bool m_ending = false;
    bool m_animating = true;
    bool m_purged = false;
    bool m_drawOnDemand = false, m_drawLastFrame = false;
    double m_ambientInterval = 1.0 / 20.0;
    double m_lastShown = -1e9, m_lastInput = -1e9;  // game seconds
    double m_lastPlay = -1e9;  // game seconds: the last frame with a change that was not ambient
    uint64_t m_inputSeen = 0;
    uint64_t m_totalFrames = 0;
    double m_gameTime = 0;
    double m_lastDelta = 0;
};

}  // namespace blib
