#pragma once
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace blib {

// Runs per-frame updates and keyed timers. Targets are opaque pointers (usually nodes); pausing a target
// holds all of its updates and timers. Scheduling or unscheduling from inside a callback is safe: changes
// take effect from the next pass over the lists, and an unscheduled entry never fires again.
class Scheduler final {
public:
    using UpdateFn = std::function<void(float dt)>;
    using TimerFn = std::function<void(float elapsed)>;
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;
    // The action manager and the other engine systems update before anything scheduled by the game.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void update(float dt);

    // One per-frame update per target; lower priority runs first, equal priorities in order of scheduling.
    void scheduleUpdate(void* target, int priority, bool paused, UpdateFn fn);
    void unscheduleUpdate(void* target);

    // A keyed timer: first call after `delay` seconds (or `interval` when delay is 0), then every
    // `interval` seconds (every frame when 0); `repeat` more calls after the first (REPEAT_FOREVER: no end).
    // Scheduling an existing key of the target again only changes its interval.
    void schedule(TimerFn fn, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(TimerFn fn, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(fn), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
    }
    void scheduleOnce(TimerFn fn, void* target, float delay, const std::string& key) {
        schedule(std::move(fn), target, 0.0f, 0, delay, false, key);
    }
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Pauses every target that is not already paused and returns the set, to be given back to resumeTargets.
    std::set<void*> pauseAllTargets();
    // The same, limited to the targets of timers and of per-frame updates of `minPriority` or higher: the
    // engine's own systems (negative priorities) keep running.
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);
    // Every target that has an update or a timer.
    std::set<void*> allTargets() const;

    // Runs `fn` on the main thread at the start of the next update (safe to call from any thread).
    void performInMainThread(std::function<void()> fn);

    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float s) { m_timeScale = s; }

private:
    struct Update;
    struct Timer;
    std::vector<std::shared_ptr<Update>> m_updates;
    std::vector<std::shared_ptr<Timer>> m_timers;
    std::set<void*> m_pausedTargets;
    float m_timeScale = 1.0f;
    unsigned long m_sequence = 0;
    struct MainThreadQueue;
    std::unique_ptr<MainThreadQueue> m_mainQueue;

    void sortUpdates();
    void dropDead();
};

}  // namespace blib
