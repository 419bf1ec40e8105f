/*
 * Creates a plain node that stores its capacity without enforcing it as a limit.
 */
#include "engine/fx/SkeletonBatchNode.h"

namespace blib {

SkeletonBatchNode* SkeletonBatchNode::create(int capacity) {
    auto* n = new SkeletonBatchNode();
    n->init();
    n->m_capacity = capacity;
    n->autorelease();
    return n;
}

}  // namespace blib
