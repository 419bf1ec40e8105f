/*
 * Keeps an entry per target with its list of running actions and steps them in order. Removal
 * during a pass must not shift the lists being walked, so a dropped action leaves a null slot and
 * a dropped target a flag, and purgeRemoved() clears both afterwards. Entries are held by pointer,
 * so they stay put when m_entries grows. An entry owns one reference to its target and one to each
 * action in it.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace blib {

struct ActionManager::Entry {
    Node* target;
    std::vector<Action*> actions;  // retained; null once removed
    bool paused = false;
    bool removed = false;
};

ActionManager::~ActionManager() { removeAllActions(); purgeRemoved(); }

ActionManager::Entry* ActionManager::find(const Node* target) const {
    // A target removed and added again within one pass has two entries for a while; the flagged
    // one must be skipped.
    for (Entry* e : m_entries)
        if (e->target == target && !e->removed) return e;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        // The paused argument counts for a new entry only; an existing entry keeps its state,
        // which then covers the added action as well.
        e = new Entry{target, {}, paused};
        target->retain();
        m_entries.push_back(e);
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

namespace {
// Clears the slot before stop(), so code run from there no longer finds the action here. The
// release comes last because it may free the action.
void dropAction(Action*& slot) {
    Action* a = slot;
    slot = nullptr;
    a->stop();
    a->release();
}
}  // namespace

void ActionManager::removeAction(Action* action) {
    for (Entry* e : m_entries)
        for (Action*& a : e->actions)
            if (a == action) {
                dropAction(a);
                return;
            }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    if (Entry* e = find(target))
        for (Action*& a : e->actions)
            if (a && a->getTag() == tag) {
                dropAction(a);
                return;
            }
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    if (Entry* e = find(target))
        for (Action*& a : e->actions)
            if (a && a->getTag() == tag) dropAction(a);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    if (Entry* e = find(target)) {
        for (Action*& a : e->actions)
            if (a) dropAction(a);
        e->removed = true;
    }
    // During a pass update() may still hold a pointer to this entry, so deleting it is left to the
    // purge at the end of the pass.
    if (!m_updating) purgeRemoved();
}

void ActionManager::removeAllActions() {
    for (Entry* e : m_entries) {
        for (Action*& a : e->actions)
            if (a) dropAction(a);
        e->removed = true;
    }
    if (!m_updating) purgeRemoved();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Entry* e = find(target))
        for (Action* a : e->actions)
            if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    return e ? static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                                 [](Action* a) { return a != nullptr; }))
             : 0;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

std::set<Node*> ActionManager::pauseAllRunningActions() {
    std::set<Node*> paused;
    for (Entry* e : m_entries)
        if (!e->removed && !e->paused) {
            // Targets that were paused before are left out of the result, so resumeTargets() does
            // not wake them.
            e->paused = true;
            paused.insert(e->target);
        }
    return paused;
}

void ActionManager::resumeTargets(const std::set<Node*>& targets) {
    for (Node* t : targets) resumeTarget(t);
}

std::vector<Node*> ActionManager::getTargets() const {
    std::vector<Node*> targets;
    for (Entry* e : m_entries)
        if (!e->removed) targets.push_back(e->target);
    return targets;
}

void ActionManager::update(float dt) {
    ++m_updating;
    // Entries added during this pass wait for the next frame.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = m_entries[i];
        if (e->removed || e->paused) continue;
        // Actions added to this target by a step land beyond this count and get their first step
        // next frame.
        const size_t actionCount = e->actions.size();
        for (size_t j = 0; j < actionCount && j < e->actions.size(); ++j) {
            Action* a = e->actions[j];
            if (!a) continue;
            // The step may remove this very action; the extra reference keeps it alive for the
            // checks that follow.
            a->retain();
            a->step(dt);
            // The slot is compared again because the step may have nulled it, in which case stop()
            // has already run.
            if (e->actions.size() > j && e->actions[j] == a && a->isDone()) dropAction(e->actions[j]);
            a->release();
            if (e->removed) break;
        }
    }
    --m_updating;
    purgeRemoved();
}

void ActionManager::purgeRemoved() {
    std::vector<Entry*> gone;
    for (Entry* e : m_entries) {
        std::erase(e->actions, nullptr);
        // An entry whose actions have all ended goes too, which gives up the reference to its
        // target.
        if (e->actions.empty()) e->removed = true;
        if (e->removed) gone.push_back(e);
    }
    std::erase_if(m_entries, [](Entry* e) { return e->removed; });
    // Releasing a target may free it, and its destructor calls back into this manager.
    for (Entry* e : gone) {
        Node* t = e->target;
        delete e;
        t->release();
    }
}

}  // namespace blib
