/*
 * Events travel by name through the engine's dispatcher, while g_listeners remembers every
 * registration by owner and id so that it can be undone later. Registering and unregistering
 * change the map and the dispatcher together, which leaves an owner with at most one listener per
 * id. Firing does not consult the map.
 */
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "game/ui/Helper.h"

#include <string>

std::map<void*, std::map<int, blib::RefPtr<blib::EventListenerCustom>>> Helper::g_listeners;

namespace {
std::string eventName(int id) { return "event_" + std::to_string(id); }
blib::EventDispatcher* dispatcher() { return blib::Director::getInstance()->getEventDispatcher(); }
}  // namespace

void Helper::fireEvent(int id, void* data) { dispatcher()->dispatchCustomEvent(eventName(id), data); }

void Helper::regEventListener(int id, EventCallback callback, void* owner) {
    auto& mine = g_listeners[owner];
    if (auto old = mine.find(id); old != mine.end()) {
        dispatcher()->removeEventListener(old->second.get());
        mine.erase(old);
    }
    auto* listener = blib::EventListenerCustom::create(eventName(id), std::move(callback));
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    mine[id] = listener;
}

void Helper::unregEventListener(void* owner, int id) {
    auto found = g_listeners.find(owner);
    if (found == g_listeners.end()) return;
    auto& mine = found->second;
    // A non-zero id drops one listener and keeps the owner's entry, even an empty one; 0 falls
    // through to drop them all.
    if (id != 0) {
        if (auto l = mine.find(id); l != mine.end()) {
            dispatcher()->removeEventListener(l->second.get());
            mine.erase(l);
        }
        return;
    }
    for (auto& [eventId, listener] : mine) dispatcher()->removeEventListener(listener.get());
    g_listeners.erase(found);
}
