#include "engine/core/Director.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Clock.h"

namespace blib {
namespace {
Director* s_director = nullptr;
// A windowed frame that took longer than this (a stall, a debugger) is counted as this long.
constexpr double kMaxRealDelta = 0.1;
// For this long after a touch or a key, every change is shown at once, ambient or not.
constexpr double kInputGrace = 0.5;
// Sums of frame times are not exact: an interval reached within this is reached.
constexpr double kTimeSlack = 1e-4;
}  // namespace

void View::waitEvents(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Director* Director::getInstance() {
    if (!s_director) s_director = new Director();
    return s_director;
}

bool Director::exists() { return s_director != nullptr; }

void Director::destroyInstance() {
    if (!s_director) return;
    s_director->purge();
    delete s_director;
    s_director = nullptr;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_eventDispatcher(std::make_unique<EventDispatcher>()) {
    m_scheduler->scheduleUpdate(m_actionManager.get(), Scheduler::PRIORITY_SYSTEM, false,
                                [am = m_actionManager.get()](float dt) { am->update(dt); });
    m_eventDispatcher->setSceneGraphRoots([this] {
        std::vector<Node*> roots;
        if (m_runningScene) roots.push_back(m_runningScene);
        if (m_notificationNode) roots.push_back(m_notificationNode);
        return roots;
    });
}

Director::~Director() {
    // Nodes still alive in the pool call back into the systems while they are freed.
    AutoreleasePool::current().clear();
    m_eventDispatcher->removeAllEventListeners();
    m_actionManager->removeAllActions();
    AutoreleasePool::current().clear();
}

void Director::setView(View* view) {
    m_view = view;
    if (m_view) refitToFrame();
}

Renderer* Director::getRenderer() const { return m_view ? m_view->getRenderer() : nullptr; }
bool Director::isHeadless() const { return !m_view || m_view->isHeadless(); }

Size Director::getFrameSize() const { return m_view ? m_view->getFrameSize() : m_designSize; }

void Director::setDesignResolutionSize(float width, float height, FitPolicy policy) {
    m_designSize = {width, height};
    m_fitPolicy = policy;
    m_fitArea = fitArea(getFrameSize(), m_designSize, policy);
    const Size frame = m_fitArea.size;
    m_fitScale = std::max(frame.width / width, frame.height / height);
    m_visibleSize = {frame.width / m_fitScale, frame.height / m_fitScale};
    m_visibleOrigin = {(width - m_visibleSize.width) / 2, (height - m_visibleSize.height) / 2};
    if (m_view) m_view->setDesignResolution(m_designSize, m_fitArea);
}

void Director::runWithScene(Scene* scene) {
    if (m_runningScene || !m_pending.empty()) {
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::queueChange(SceneOp op, Scene* scene) {
    if (scene) scene->retain();
    m_pending.push_back({op, scene});
}

void Director::pushScene(Scene* scene) {
    if (scene) queueChange(SceneOp::Push, scene);
}

// On an empty stack a replace is a push.
void Director::replaceScene(Scene* scene) {
    if (scene) queueChange(SceneOp::Replace, scene);
}

void Director::popScene() { queueChange(SceneOp::Pop, nullptr); }

Scene* Director::getPendingScene() const {
    if (m_pending.empty()) return nullptr;
    std::vector<Scene*> stack = m_sceneStack;
    for (const PendingChange& c : m_pending) {
        if (c.op == SceneOp::Pop) {
            if (stack.size() <= 1) break;  // the director ends here
            stack.pop_back();
            continue;
        }
        if (c.op == SceneOp::Replace && !stack.empty()) stack.pop_back();
        stack.push_back(c.scene);
    }
    return stack.empty() ? nullptr : stack.back();
}

void Director::applyPendingScene() {
    if (m_pending.empty()) return;
    // Changes asked for by the scenes' own callbacks below wait for the next frame.
    std::vector<PendingChange> changes = std::move(m_pending);
    m_pending.clear();

    // Replay the queue on the stack itself; the references of the scenes taken off are kept until the
    // callbacks have run.
    std::vector<Scene*> takenOff;
    size_t applied = 0;
    bool popsLast = false;
    for (; applied < changes.size(); ++applied) {
        const PendingChange& c = changes[applied];
        if (c.op == SceneOp::Pop) {
            if (m_sceneStack.size() <= 1) {
                popsLast = true;
                break;
            }
            takenOff.push_back(m_sceneStack.back());
            m_sceneStack.pop_back();
            continue;
        }
        if (c.op == SceneOp::Replace && !m_sceneStack.empty()) {
            takenOff.push_back(m_sceneStack.back());
            m_sceneStack.pop_back();
        }
        m_sceneStack.push_back(c.scene);  // takes the queued reference
    }
    // What comes after a pop of the last scene is dropped: the director is ending.
    for (size_t i = applied; i < changes.size(); ++i)
        if (changes[i].scene) changes[i].scene->release();
    if (popsLast) end();

    Scene* before = m_runningScene;
    Scene* after = m_sceneStack.empty() ? nullptr : m_sceneStack.back();
    auto onStack = [this](Scene* s) {
        return std::find(m_sceneStack.begin(), m_sceneStack.end(), s) != m_sceneStack.end();
    };
    if (before && before != after) {
        before->onExitTransitionDidStart();
        before->onExit();
    }
    // A scene that left the stack for good is cleaned up once, however often it was taken off; one that
    // was pushed and taken off in the same frame never entered, but may have actions waiting.
    std::vector<Scene*> cleaned;
    for (Scene* s : takenOff) {
        if (onStack(s) || std::find(cleaned.begin(), cleaned.end(), s) != cleaned.end()) continue;
        s->cleanup();
        cleaned.push_back(s);
    }
    m_runningScene = after;
    for (Scene* s : takenOff) s->release();
    if (after && after != before) {
        after->onEnter();
        after->onEnterTransitionDidFinish();
    }
}

void Director::setNotificationNode(Node* node) {
    if (node) node->retain();
    if (m_notificationNode) {
        if (m_notificationNode->isRunning()) m_notificationNode->onExit();
        m_notificationNode->release();
    }
    m_notificationNode = node;
}

void Director::drawFrame(double dt) {
    if (Clock::mode() == Clock::Mode::Virtual) Clock::advance(dt);
    m_lastDelta = dt;
    m_gameTime += dt;
    applyPendingScene();
    m_scheduler->update(static_cast<float>(dt));
    if (!m_drawOnDemand) drawChangedScene();
    AutoreleasePool::current().clear();
    ++m_totalFrames;
}

void Director::recordScene(Renderer* r) {
    r->beginFrame();
    if (m_runningScene) m_runningScene->visit(r, AffineTransform::identity(), false);
    if (m_notificationNode) m_notificationNode->visit(r, AffineTransform::identity(), false);
    r->endFrame();
}

void Director::drawChangedScene() {
    Renderer* r = getRenderer();
    if (!r) return;
    recordScene(r);
    if (!r->keepsUnchangedFrames()) return;
    const uint64_t input = m_eventDispatcher->getInputCount();
    if (input != m_inputSeen) {
        m_inputSeen = input;
        m_lastInput = m_gameTime;
    }
    switch (r->recordedChange()) {
        case FrameChange::None: return;
        case FrameChange::Ambient:
            // Only decoration moved: it waits for the ambient rate, unless the player is at it.
            if (m_gameTime - m_lastShown < m_ambientInterval - kTimeSlack && m_gameTime - m_lastInput > kInputGrace)
                return;
            break;
        case FrameChange::Some: m_lastPlay = m_gameTime; break;
    }
    r->showRecordedFrame();
    m_lastShown = m_gameTime;
}

double Director::getFrameInterval() const {
    const Renderer* r = getRenderer();
    const bool still = r && r->keepsUnchangedFrames() && !m_drawOnDemand && !m_fixedStep && m_gameTime - m_lastPlay > kInputGrace &&
                       m_gameTime - m_lastInput > kInputGrace;
    return still ? std::max(m_animationInterval, m_ambientInterval) : m_animationInterval;
}

bool Director::drawScene() {
    Renderer* r = getRenderer();
    if (!r) return false;
    recordScene(r);
    r->showRecordedFrame();
    m_lastShown = m_gameTime;
    return true;
}

void Director::run(uint64_t maxFrames) {
    // A window on the real clock gets the time that passed; on the virtual clock, as headless, frames
    // of one interval each (the clock moves only as frames advance it).
    auto realTime = [this] { return !isHeadless() && Clock::mode() == Clock::Mode::Real; };
    double last = Clock::uptime();
    while (!m_ending) {
        if (m_view && !m_view->pollEvents()) break;
        if (m_beforeFrame) m_beforeFrame();
        if (m_ending) break;
        if (!m_animating) {
            // In the background: keep listening for the way back, without drawing or burning CPU.
            if (!isHeadless()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = Clock::uptime();
            continue;
        }
        double dt = m_animationInterval;
        if (realTime()) {
            const double now = Clock::uptime();
            if (!m_fixedStep) dt = std::min(kMaxRealDelta, now - last);
            last = now;
        }
        drawFrame(dt);
        if (m_view) m_view->present();
        if (maxFrames && m_totalFrames >= maxFrames) break;
        if (realTime() && m_view) {
            // Without vsync, or with a frame left undrawn, the loop would spin: wait out the interval. A
            // still screen waits longer, for its next ambient step or for an event, whichever comes first;
            // but never less than an animation interval, so that a stream of mouse motion costs no more
            // than frames at the usual rate.
            const double busy = Clock::uptime() - last;
            if (busy < m_animationInterval)
                std::this_thread::sleep_for(std::chrono::duration<double>(m_animationInterval - busy));
            const double rest = getFrameInterval() - (Clock::uptime() - last);
            if (rest > 0) m_view->waitEvents(rest);
        }
    }
    if (m_drawOnDemand && m_drawLastFrame && m_totalFrames > 0) drawScene();
    purge();
}

void Director::setShutdownHooks(std::function<void()> first, std::function<void()> second) {
    m_shutdownFirst = std::move(first);
    m_shutdownSecond = std::move(second);
}

void Director::purge() {
    if (m_purged) return;
    m_purged = true;
    if (m_shutdownFirst) m_shutdownFirst();
    for (PendingChange& c : m_pending)
        if (c.scene) c.scene->release();
    m_pending.clear();
    while (!m_sceneStack.empty()) {
        Scene* s = m_sceneStack.back();
        m_sceneStack.pop_back();
        if (s->isRunning()) {
            s->onExitTransitionDidStart();
            s->onExit();
        }
        s->cleanup();
        s->release();
    }
    m_runningScene = nullptr;
    setNotificationNode(nullptr);
    AutoreleasePool::current().clear();
    m_view = nullptr;
    if (m_shutdownSecond) m_shutdownSecond();
}

}  // namespace blib
