/*
 * Counts owners and deletes the object inside the release() that drops the last reference.
 */
#include "engine/core/Ref.h"

#include <cassert>

#include "engine/core/AutoreleasePool.h"

namespace blib {

Ref::~Ref() = default;

void Ref::retain() {
    assert(m_refCount > 0 && "retain() on an object that was already freed");
    ++m_refCount;
}

void Ref::release() {
    assert(m_refCount > 0 && "release() called more often than retain()");
    // The object may be gone after this line.
    if (--m_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().addObject(this);
    return this;
}

}  // namespace blib
