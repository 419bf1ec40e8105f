/*
 * Keeps one process-wide record of the focused field, its detach callback and the keyboard hook. A
 * takeover calls the old field's callback and then the hook with true; detach() calls just the
 * hook, with false.
 */
#include "engine/render/Ime.h"

#include <utility>

namespace blib {
namespace {
struct State {
    void* owner = nullptr;
    std::function<void()> onDetached;
    std::function<void(bool)> hook;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void Ime::attach(void* owner, std::function<void()> onDetached) {
    State& s = state();
    if (s.owner && s.owner != owner) {
        auto previous = std::exchange(s.onDetached, nullptr);
        // Cleared before the callback runs, so a detach() from inside it finds no matching owner
        // and does not close the keyboard.
        s.owner = nullptr;
        if (previous) previous();
    }
    s.owner = owner;
    s.onDetached = std::move(onDetached);
    if (s.hook) s.hook(true);
}

void Ime::detach(void* owner) {
    State& s = state();
    if (!owner || s.owner != owner) return;
    s.owner = nullptr;
    s.onDetached = nullptr;
    if (s.hook) s.hook(false);
}

bool Ime::isAttached(const void* owner) { return owner && state().owner == owner; }
bool Ime::hasFocus() { return state().owner != nullptr; }
void Ime::setKeyboardHook(std::function<void(bool open)> hook) { state().hook = std::move(hook); }

}  // namespace blib
