#pragma once
#include "engine/core/Node.h"

namespace blib {

// A holder for many skeletons drawn together: its skeleton children share atlas pages, and the renderer
// merges consecutive triangles of one page into one draw call, so a batch of skeletons costs a few calls
// rather than one per attachment. The capacity is the number of quads the game expects (a hint).
class SkeletonBatchNode : public Node {
public:
    static SkeletonBatchNode* create(int capacity = 1000);
    int getCapacity() const { return m_capacity; }

protected:
    SkeletonBatchNode() = default;
    int m_capacity = 0;
};

}  // namespace blib
