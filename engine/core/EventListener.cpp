/*
 * Creates the three kinds of listener as autoreleased objects, so each lives on only if something,
 * such as registration with a dispatcher, retains it before the pool drains.
 */
#include "engine/core/EventListener.h"

namespace blib {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerCustom* EventListenerCustom::create(const std::string& name, std::function<void(EventCustom*)> fn) {
    auto* l = new EventListenerCustom(name, std::move(fn));
    l->autorelease();
    return l;
}

}  // namespace blib
