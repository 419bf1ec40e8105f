#pragma once
#include <cstddef>
#include <set>
#include <vector>

namespace blib {

class Action;
class Node;

// Steps every running action once per frame, targets in the order they first got an action and each
// target's actions in the order they were added. Retains the actions and their targets while they run.
// Adding or removing actions from inside an action's own step is safe.
class ActionManager final {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void update(float dt);

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    // Pauses every target with running actions and returns the ones it paused, for resumeTargets.
    std::set<Node*> pauseAllRunningActions();
    void resumeTargets(const std::set<Node*>& targets);
    // Targets that have actions now.
    std::vector<Node*> getTargets() const;

private:
    struct Entry;
    std::vector<Entry*> m_entries;
    Entry* find(const Node* target) const;
    void purgeRemoved();
    int m_updating = 0;
};

}  // namespace blib
