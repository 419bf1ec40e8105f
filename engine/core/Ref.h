#pragma once

namespace blib {

// Intrusive reference counting for engine objects (nodes, actions, listeners). An object starts with one
// reference owned by whoever created it; `autorelease()` hands that reference to the pool, which drops it
// after the current frame. Containers of the engine (a node's children, the action manager) retain.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Hands one reference to the current autorelease pool and returns this.
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_refCount; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    unsigned m_refCount = 1;
};

}  // namespace blib
