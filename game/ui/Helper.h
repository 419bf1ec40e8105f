#pragma once
#include <functional>
#include <map>

#include "engine/core/Event.h"
#include "engine/core/RefPtr.h"

namespace blib {
class EventListenerCustom;
}

// The game's static helpers used by every screen. This part is the event bus: numbered events travel as
// the engine's custom events "event_<id>", and listeners are remembered per owner so that a page can drop
// all of its listeners in one call.
class Helper final {
public:
    using EventCallback = std::function<void(blib::EventCustom*)>;

    // Synchronous: every listener of `id` has run when this returns.
    static void fireEvent(int id, void* data = nullptr);
    // One listener per (owner, id): registering again replaces the earlier one.
    static void regEventListener(int id, EventCallback callback, void* owner);
    // id 0 removes every listener of the owner.
    static void unregEventListener(void* owner, int id);

    // owner → event id → engine listener (one reference held on each).
    static std::map<void*, std::map<int, blib::RefPtr<blib::EventListenerCustom>>> g_listeners;
};
