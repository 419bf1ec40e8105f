#pragma once

namespace blib {

class Node;

// Draws a node and everything under it in grey (the luminance of each texel; alpha, colour and
// opacity as before), or back in colour. Nodes added later keep their own state.
class GreyOut final {
public:
    static void apply(Node* node) { set(node, true); }
    static void remove(Node* node) { set(node, false); }
    static void set(Node* node, bool greyed);
};

}  // namespace blib
