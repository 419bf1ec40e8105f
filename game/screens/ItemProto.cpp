/*
 * Decodes the msgpack item table into ITEM_PROTO records and looks them up by index with a bounds
 * check. Each call appends to the vector it is given, so reading a second document adds to the
 * first.
 */
#include "game/screens/ItemProto.h"

#include <string>

#include "game/screens/CfgDoc.h"

std::vector<ITEM_PROTO> s_itemProtos;

const ITEM_PROTO* itemProtoAt(size_t index) {
    return index < s_itemProtos.size() ? &s_itemProtos[index] : nullptr;
}

namespace {
// Values by position: id (1-based), price, anything, unlock price.
bool readItem(const msgpack_object& o, ITEM_PROTO& item) {
    // Four values are needed because position 3 is read below; position 2 is skipped unchecked.
    if (o.type != MSGPACK_OBJECT_MAP || CfgDoc::count(o) < 4) return false;
    uint32_t id = 0;
    if (!CfgDoc::uintAt(o, 0, id) || !CfgDoc::uintAt(o, 1, item.price) || !CfgDoc::uintAt(o, 3, item.unlockPrice))
        return false;
    // Ids in the file start at 1 and item types at 0, so id 3 becomes type 2.
    item.itemType = id - 1;
    return true;
}

}  // namespace

bool readItemProtos(const uint8_t* data, size_t size, std::vector<ITEM_PROTO>& out) {
    CfgDoc doc;
    std::string why;
    if (!data || !doc.parse(data, size, why) || doc.root().type != MSGPACK_OBJECT_ARRAY) return false;
    // Items are gathered here first, so a bad entry halfway through leaves `out` as it was.
    std::vector<ITEM_PROTO> items(CfgDoc::count(doc.root()));
    for (size_t i = 0; i < items.size(); ++i)
        if (!readItem(*CfgDoc::at(doc.root(), i), items[i])) return false;
    out.insert(out.end(), items.begin(), items.end());
    return true;
}
