#pragma once
#include <cstddef>
#include <vector>

namespace blib {

class Ref;

// Holds the references handed over by autorelease() and drops them all at the end of each frame.
// Pools nest: a pool made on the stack becomes current until it is destroyed, which drains it.
class AutoreleasePool final {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    static AutoreleasePool& current();

    void addObject(Ref* object);
    // Releases every object added so far (objects added while draining wait for the next drain).
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

}  // namespace blib
