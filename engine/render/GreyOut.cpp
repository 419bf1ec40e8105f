/*
 * Walks the tree depth first, setting the flag on textured nodes and passing through the others to
 * their children.
 */
#include "engine/render/GreyOut.h"

#include "engine/core/Node.h"
#include "engine/render/TexturedNode.h"

namespace blib {

void GreyOut::set(Node* node, bool greyed) {
    if (!node) return;
    if (auto* t = dynamic_cast<TexturedNode*>(node)) t->setGreyed(greyed);
    for (Node* child : node->getChildren()) set(child, greyed);
}

}  // namespace blib
