// Any bytes as a configuration file: the reader either refuses with a reason or gives one value whose
// every element can be walked by position without reading outside it.
#include <cstdlib>
#include <string>

#include "game/screens/CfgDoc.h"

namespace {
size_t walk(const msgpack_object& o, int depth) {
    if (depth > 64) return 0;
    size_t seen = 1;
    const size_t n = CfgDoc::count(o);
    for (size_t i = 0; i < n; ++i) {
        const msgpack_object* child = CfgDoc::at(o, i);
        if (!child) std::abort();  // every position below count() exists
        uint32_t u;
        std::string s;
        CfgDoc::uintAt(o, i, u);
        CfgDoc::stringAt(o, i, s);
        seen += walk(*child, depth + 1);
    }
    if (CfgDoc::at(o, n)) std::abort();  // nothing past the end
    return seen;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CfgDoc doc;
    std::string why;
    const bool ok = doc.parse(data, size, why);
    if (ok == !why.empty()) std::abort();
    // A value takes at least one byte, so a document never holds more values than the file has bytes.
    if (ok && walk(doc.root(), 0) > size) std::abort();
    return 0;
}
