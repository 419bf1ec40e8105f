/*
 * Keeps live pools on a shared stack with the newest as current, and balances each addObject()
 * with one release() on draining.
 */
#include "engine/core/AutoreleasePool.h"

#include <algorithm>

#include "engine/core/Ref.h"

namespace blib {
namespace {
std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}
}  // namespace

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    clear();
    auto& stack = poolStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    // The root's constructor pushes it onto the stack, so back() below has an element.
    if (stack.empty()) {
        // The process-wide pool; the frame loop drains it after every frame.
        static AutoreleasePool root;
    }
    return *stack.back();
}

void AutoreleasePool::addObject(Ref* object) { m_objects.push_back(object); }

void AutoreleasePool::clear() {
    // Swapped out first, because a release() may add to m_objects and invalidate the loop's
    // iterators.
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    for (Ref* o : objects) o->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace blib
