/*
 * Runs per-frame callbacks and keyed timers for targets known only by address, plus functions
 * handed over from other threads. One update() scales the frame time, empties the hand-over queue,
 * calls the updates in priority order, then the timers. Unscheduling only marks an entry dead; it
 * leaves the lists in dropDead() at the end of update(), so lookups skip dead entries. Pausing is
 * one set of targets shared by updates and timers. Only the hand-over queue is locked.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <mutex>

namespace blib {

struct Scheduler::Update {
    void* target;
    int priority;
    unsigned long order;
    UpdateFn fn;
    bool dead = false;
};

struct Scheduler::Timer {
    void* target;
    std::string key;
    TimerFn fn;
    double interval;
    double delay;
    unsigned repeat;
    unsigned timesRun = 0;
    double elapsed = 0;
    bool delayDone;
    bool dead = false;
};

struct Scheduler::MainThreadQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> fns;
};

namespace {
// Frames of 1/60 s add up to a timer's interval only within rounding; this keeps "every 1.0 s" on frame 60.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Scheduler::Scheduler() : m_mainQueue(std::make_unique<MainThreadQueue>()) {}
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, UpdateFn fn) {
    // A target has one live update, so the old entry dies; if this happens during update(), the
    // new one first runs next frame.
    for (auto& u : m_updates)
        if (!u->dead && u->target == target) u->dead = true;
    m_updates.push_back(std::make_shared<Update>(Update{target, priority, m_sequence++, std::move(fn)}));
    if (paused) m_pausedTargets.insert(target);
    sortUpdates();
}

void Scheduler::sortUpdates() {
    std::stable_sort(m_updates.begin(), m_updates.end(), [](const auto& l, const auto& r) {
        return l->priority != r->priority ? l->priority < r->priority : l->order < r->order;
    });
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& u : m_updates)
        if (u->target == target) u->dead = true;
}

void Scheduler::schedule(TimerFn fn, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    // For a live key only the interval changes: the new fn, repeat, delay and paused are ignored,
    // and the elapsed time carries on.
    for (auto& t : m_timers) {
        if (!t->dead && t->target == target && t->key == key) {
            t->interval = interval;
            return;
        }
    }
    auto t = std::make_shared<Timer>();
    t->target = target;
    t->key = key;
    t->fn = std::move(fn);
    t->interval = interval;
    t->delay = delay;
    t->repeat = repeat;
    t->delayDone = delay <= 0;
    m_timers.push_back(std::move(t));
    if (paused) m_pausedTargets.insert(target);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (auto& t : m_timers)
        if (t->target == target && t->key == key) t->dead = true;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    for (auto& t : m_timers)
        if (t->target == target) t->dead = true;
    // A later object at the same address would otherwise start out paused.
    m_pausedTargets.erase(target);
}

void Scheduler::unscheduleAll() {
    for (auto& u : m_updates) u->dead = true;
    for (auto& t : m_timers) t->dead = true;
    m_pausedTargets.clear();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const auto& t) { return !t->dead && t->target == target && t->key == key; });
}

void Scheduler::pauseTarget(void* target) { m_pausedTargets.insert(target); }
void Scheduler::resumeTarget(void* target) { m_pausedTargets.erase(target); }
bool Scheduler::isTargetPaused(void* target) const { return m_pausedTargets.count(target) > 0; }

std::set<void*> Scheduler::allTargets() const {
    std::set<void*> targets;
    for (auto& u : m_updates)
        if (!u->dead) targets.insert(u->target);
    for (auto& t : m_timers)
        if (!t->dead) targets.insert(t->target);
    return targets;
}

std::set<void*> Scheduler::pauseAllTargets() {
    std::set<void*> paused;
    // Targets already paused are left out of the result, so handing it to resumeTargets() does not
    // wake them.
    for (void* t : allTargets())
        if (m_pausedTargets.insert(t).second) paused.insert(t);
    return paused;
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    std::set<void*> targets;
    for (auto& u : m_updates)
        if (!u->dead && u->priority >= minPriority) targets.insert(u->target);
    // Timers carry no priority, so a target with a live one is included whatever the minimum.
    for (auto& t : m_timers)
        if (!t->dead) targets.insert(t->target);
    std::set<void*> paused;
    for (void* t : targets)
        if (m_pausedTargets.insert(t).second) paused.insert(t);
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets) {
    for (void* t : targets) m_pausedTargets.erase(t);
}

void Scheduler::performInMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_mainQueue->mutex);
    m_mainQueue->fns.push_back(std::move(fn));
}

void Scheduler::update(float rawDt) {
    const float dt = rawDt * m_timeScale;

    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(m_mainQueue->mutex);
        // Swapped out under the lock and run after it, so a function may itself call
        // performInMainThread(); what it adds waits for the next update().
        queued.swap(m_mainQueue->fns);
    }
    for (auto& fn : queued) fn();

    // Work on snapshots: callbacks may schedule and unschedule freely.
    auto updates = m_updates;
    for (auto& u : updates) {
        if (u->dead || isTargetPaused(u->target)) continue;
        auto fn = u->fn;  // the entry may be replaced while it runs
        fn(dt);
    }

    auto timers = m_timers;
    for (auto& t : timers) {
        // An earlier callback may have killed or paused this one; while paused, a timer gathers no
        // time.
        if (t->dead || isTargetPaused(t->target)) continue;
        t->elapsed += dt;
        if (!t->delayDone) {
            if (t->elapsed + kTimeEpsilon < t->delay) continue;
            t->delayDone = true;
            t->elapsed -= t->delay;
        } else if (t->elapsed + kTimeEpsilon < t->interval) {
            continue;
        } else {
            // Subtracting keeps the overshoot: at interval 1.0 and 0.3 s frames, the fourth frame
            // fires at 1.2 and carries 0.2. A timer fires at most once per update(), so a longer
            // backlog is worked off over the following frames.
            t->elapsed -= t->interval;
        }
        const float reported = static_cast<float>(t->timesRun == 0 && t->delay > 0 ? t->delay : t->interval);
        if (t->elapsed < 0 || t->interval == 0) t->elapsed = 0;
        ++t->timesRun;
        // The first run is not counted as a repeat: with repeat 2, delay 0.5 and interval 1.0 it
        // runs at 0.5, 1.5 and 2.5 s, and 3 > 2 ends it.
        bool last = t->repeat != REPEAT_FOREVER && t->timesRun > t->repeat;
        // Marked before the call, so the callback can schedule the same key afresh.
        if (last) t->dead = true;
        auto fn = t->fn;
        fn(t->interval == 0 ? dt : reported);
    }
    dropDead();
}

void Scheduler::dropDead() {
    std::erase_if(m_updates, [](const auto& u) { return u->dead; });
    std::erase_if(m_timers, [](const auto& t) { return t->dead; });
}

}  // namespace blib
