/*
 * Turns the bytes of the map file and of the stage files into the two global tables declared here.
 * The bytes are unpacked into a MessagePack tree, a Reader walks that tree by position and keeps
 * the first fault as text, and the result is built in a local object that replaces the caller's
 * only when all of it was accepted. The map must be loaded first, because the stage loader takes
 * its file names and its table order from the map points. A fault ends the reading of that one
 * file and is reported on stderr, while loading goes on.
 */
#include "game/board/Stage.h"
#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"

#include "engine/platform/FileUtils.h"
#include "game/services/MsgpackWalk.h"

#include <msgpack.h>

#include <cstdio>
#include <cstring>

std::vector<STAGE_PROTO> s_stageProtos;
std::vector<STAGE_POINT_PROTO> s_pointProtos;

namespace {

constexpr size_t kZoneChunk = 2048;
constexpr size_t kStageHeader = 12;  // 8 free bytes, then the payload length
constexpr uint32_t kStageRootSize = 14;

// One unpacked MessagePack document; the zone owns every object reached from `root`.
class Unpacked {
public:
    // The tree is carved out of this zone, so whatever a reader wants to keep must be copied
    // before the Unpacked object goes out of scope.
    Unpacked() { msgpack_zone_init(&m_zone, kZoneChunk); }
    ~Unpacked() { msgpack_zone_destroy(&m_zone); }
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

    bool unpack(const uint8_t* data, size_t size, std::string& why) {
        // Runs before msgpack_unpack, so data it refuses is never handed to the library.
        if (!msgpackCountsFit(data, size)) {
            why = "the MessagePack data is truncated or malformed";
            return false;
        }
        size_t off = 0;
        const auto rc = msgpack_unpack(reinterpret_cast<const char*>(data), size, &off, &m_zone, &root);
        // Success means that one value filled the whole buffer. A complete value followed by spare
        // bytes gives EXTRA_BYTES and is refused too.
        if (rc == MSGPACK_UNPACK_SUCCESS) return true;
        why = rc == MSGPACK_UNPACK_EXTRA_BYTES ? "bytes left after the MessagePack value"
              : rc == MSGPACK_UNPACK_CONTINUE  ? "the MessagePack data is truncated"
              : rc == MSGPACK_UNPACK_NOMEM_ERROR ? "out of memory while unpacking"
                                                 : "the MessagePack data is malformed";
        return false;
    }

    msgpack_object root{};

private:
    msgpack_zone m_zone;
};

// Numbers are read as unsigned and narrowed by the caller; a negative integer keeps its two's-complement
// bits, as the unsigned read of the same bytes would.
bool asUint(const msgpack_object& o, uint64_t& v) {
    // A float is refused even when it holds a whole number.
    if (o.type != MSGPACK_OBJECT_POSITIVE_INTEGER && o.type != MSGPACK_OBJECT_NEGATIVE_INTEGER) return false;
    v = o.via.u64;
    return true;
}

const msgpack_object_array* asArray(const msgpack_object& o) {
    return o.type == MSGPACK_OBJECT_ARRAY ? &o.via.array : nullptr;
}

// Collects the first fault of one file; every reader below stops at the first one.
struct Reader {
    std::string why;

    // Returning false lets a reader record its reason and give up in one statement. A later reason
    // does not replace the first.
    bool fail(std::string reason) {
        if (why.empty()) why = std::move(reason);
        return false;
    }
    template <class T>
    bool number(const msgpack_object& o, T& out, const char* what) {
        uint64_t v = 0;
        if (!asUint(o, v)) return fail(std::string(what) + " is not an integer");
        // Narrowing keeps the low bits: 300 read into a uint8_t gives 44. The row count and the
        // stagger are read into uint64_t, so their range checks see the whole number.
        out = static_cast<T>(v);
        return true;
    }
    const msgpack_object_array* array(const msgpack_object& o, const char* what) {
        const auto* a = asArray(o);
        // The reason is recorded here, so callers only test for null and return.
        if (!a) fail(std::string(what) + " is not an array");
        return a;
    }
    // A bubble record [aux, value, col, row from the bottom, buff]; `bottomRow` receives position 3.
    bool bubble(const msgpack_object& o, BLIB_PROTO& b, uint32_t& bottomRow) {
        const auto* a = array(o, "a bubble record");
        if (!a) return false;
        // Must come before the indexing below. Further numbers in a record are ignored.
        if (a->size < 5) return fail("a bubble record has fewer than 5 numbers");
        return number(a->ptr[0], b.aux, "a bubble's aux") && number(a->ptr[1], b.value, "a bubble's value") &&
               number(a->ptr[2], b.col, "a bubble's column") && number(a->ptr[3], bottomRow, "a bubble's row") &&
               number(a->ptr[4], b.buff, "a bubble's buff");
    }
};

// Places every bubble by the row number in its own record; the index of the array that holds it
// does not matter. Within a grid row the bubbles keep the order in which the file lists them.
bool readRows(Reader& r, const msgpack_object& element, uint64_t n, STAGE_PROTO& p) {
    const auto* rows = r.array(element, "element 9 (board rows)");
    if (!rows) return false;
    // Guards rows->ptr[i] in the loop below. Arrays beyond the first n are ignored, and n = 0
    // passes here but leaves no rows, which checkBoard refuses.
    if (rows->size < n) return r.fail("element 9 holds fewer row arrays than element 2 says");
    if (n > kMaxBoardRows) return r.fail("element 2 says " + std::to_string(n) + " rows; a board has at most " +
                                         std::to_string(kMaxBoardRows));
    for (uint64_t i = 0; i < n; ++i) {
        const auto* row = r.array(rows->ptr[i], "a board row");
        if (!row) return false;
        for (uint32_t k = 0; k < row->size; ++k) {
            BLIB_PROTO b;
            uint32_t fromBottom = 0;
            if (!r.bubble(row->ptr[k], b, fromBottom)) return false;
            // Keeps the subtraction below from wrapping around.
            if (fromBottom >= n) return r.fail("a bubble's row is not below the row count of element 2");
            // With n = 10, file row 0 becomes grid row 9 and file row 9 becomes grid row 0.
            b.row = uint32_t(n - 1) - fromBottom;
            // Grows only as far as the lowest row seen so far; rows skipped on the way stay empty,
            // and p.rows can end up shorter than n.
            if (p.rows.size() <= b.row) p.rows.resize(b.row + 1);
            p.rows[b.row].push_back(b);
        }
    }
    return true;
}

// What the level needs of a board: rows no wider than the grid, known codes, and something to shoot at.
// Cells are placed by their position in the row, so a row of more definitions than cells would reach
// past the grid's row.
bool checkBoard(Reader& r, const STAGE_PROTO& p) {
    bool anyBubble = false;
    for (size_t row = 0; row < p.rows.size(); ++row) {
        // With firstRowType 0, row 0 may hold 11 cells and row 1 only 10; with 1 it is the other
        // way round.
        const uint32_t cells = rowCells(uint32_t(row), p.firstRowType);
        const std::string where = "grid row " + std::to_string(row) + " (file row " +
                                  std::to_string(p.rows.size() - 1 - row) + ")";
        if (p.rows[row].size() > cells)
            return r.fail(where + " holds " + std::to_string(p.rows[row].size()) + " cells; a " +
                          (cells == kLongRowCells ? "long" : "short") + " row has " + std::to_string(cells));
        for (const BLIB_PROTO& b : p.rows[row]) {
            if (b.value > kLastBoardValue)
                return r.fail(where + ": value code " + std::to_string(b.value) + " is not a board bubble (0 to " +
                              std::to_string(kLastBoardValue) + ")");
            if (b.buff > kLastBuff)
                return r.fail(where + ": buff code " + std::to_string(b.buff) + " is unknown (0 to " +
                              std::to_string(kLastBuff) + ")");
            // Cells of code 0 take up a place in the row but do not make a board playable.
            anyBubble |= b.value != 0;
        }
    }
    if (!anyBubble) return r.fail("the board holds no bubble");
    if (p.sendProtos.size() > kMaxSendBubbles)
        return r.fail("the launcher queue holds " + std::to_string(p.sendProtos.size()) + " bubbles; at most " +
                      std::to_string(kMaxSendBubbles));
    // An empty queue passes; only the bubbles that are present are checked.
    for (const BLIB_PROTO& b : p.sendProtos) {
        if (!isLaunchableValue(b.value))
            return r.fail("launcher value code " + std::to_string(b.value) +
                          " cannot be shot (1 to 6 or 17 to 19)");
        if (b.buff > kLastBuff) return r.fail("launcher buff code " + std::to_string(b.buff) + " is unknown");
    }
    return true;
}

// Reads the plain numbers first, because the rows need the row count, and leaves checkBoard for
// last, when the rows, the stagger and the launcher queue are all filled in.
bool readStageRoot(Reader& r, const msgpack_object& root, STAGE_PROTO& p) {
    const auto* a = r.array(root, "the root");
    if (!a) return false;
    // Covers every fixed index used below, the highest being e[13]; further elements are ignored.
    if (a->size < kStageRootSize) return r.fail("the root array has fewer than 14 elements");
    const msgpack_object* e = a->ptr;

    uint64_t stagger = 0, n = 0, parity = 0;
    uint32_t mode = 0;
    if (!r.number(e[0], mode, "element 0 (mode)") || !r.number(e[1], stagger, "element 1 (stagger)") ||
        !r.number(e[2], n, "element 2 (row count)") || !r.number(e[3], parity, "element 3 (row parity)") ||
        !r.number(e[4], p.shots, "element 4 (shots)") || !r.number(e[5], p.randomSend, "element 5 (random send)") ||
        !r.number(e[6], p.shuffleColor, "element 6 (shuffle)") ||
        !r.number(e[10], p.background, "element 10 (background)") ||
        !r.number(e[11], p.guide, "element 11 (guide)") || !r.number(e[12], p.goal, "element 12 (goal)"))
        return false;
    if (mode > kLastMode) return r.fail("element 0: mode " + std::to_string(mode) + " is unknown (0 to 3)");
    // The limit also protects the unsigned 1 - stagger below, which would wrap for 2. Only the
    // lowest bit of parity counts: stagger 0 gives firstRowType 0 when that bit is set and 1 when
    // it is clear.
    if (stagger > 1) return r.fail("element 1: the stagger is 0 or 1, not " + std::to_string(stagger));
    p.mode = static_cast<StageMode>(mode);
    // The file gives the stagger of its bottom row; with an even row count the top row has the other one.
    p.firstRowType = uint32_t((parity & 1) ? stagger : 1 - stagger);

    if (!readRows(r, e[9], n, p)) return false;

    const auto* send = r.array(e[8], "element 8 (launcher queue)");
    if (!send) return false;
    for (uint32_t k = 0; k < send->size; ++k) {
        BLIB_PROTO b;
        // b.row itself receives position 3, so a launcher bubble's number is neither flipped nor
        // compared with the row count.
        if (!r.bubble(send->ptr[k], b, b.row)) return false;
        p.sendProtos.push_back(b);
    }

    const auto* stars = r.array(e[7], "element 7 (star scores)");
    if (!stars) return false;
    for (uint32_t k = 0; k < stars->size; ++k) {
        uint32_t s = 0;
        if (!r.number(stars->ptr[k], s, "a star score")) return false;
        p.starScores.push_back(s);
    }

    const auto* items = r.array(e[13], "element 13 (item flags)");
    if (!items) return false;
    for (uint32_t k = 0; k < items->size; ++k) {
        const auto* pair = r.array(items->ptr[k], "an item flag");
        if (!pair) return false;
        if (pair->size < 2) return r.fail("an item flag has fewer than 2 numbers");
        uint32_t id = 0;
        uint8_t flag = 0;
        if (!r.number(pair->ptr[0], id, "an item id") || !r.number(pair->ptr[1], flag, "an item flag")) return false;
        p.itemFlags.emplace(id, flag);  // the first entry of a key wins
    }
    return checkBoard(r, p);
}

// Takes the first five values of the map by their position; the keys are not looked at, so the
// order of the entries in the file is what gives them meaning.
bool readPoint(Reader& r, const msgpack_object& o, uint32_t idx, STAGE_POINT_PROTO& pt) {
    if (o.type != MSGPACK_OBJECT_MAP) return r.fail("map point " + std::to_string(idx) + " is not a map");
    const auto& m = o.via.map;
    if (m.size < 5) return r.fail("map point " + std::to_string(idx) + " has fewer than 5 entries");
    uint64_t v[5];
    for (int k = 0; k < 5; ++k) {
        // Stricter than asUint: a negative integer is refused here instead of being read as a huge
        // unsigned number.
        if (m.ptr[k].val.type != MSGPACK_OBJECT_POSITIVE_INTEGER)
            return r.fail("map point " + std::to_string(idx) + " value " + std::to_string(k + 1) +
                          " is not a non-negative integer");
        v[k] = m.ptr[k].val.via.u64;
    }
    pt.stageId = uint32_t(v[0]);
    pt.idx = idx;
    pt.x = float(v[1]);
    pt.y = float(v[2]);
    pt.needStars = uint32_t(v[3]);
    pt.unlockCoin = uint32_t(v[4]);
    return true;
}

uint32_t readLength(const uint8_t* p) {
    // Lowest byte first, whatever the host's byte order or the alignment of p: bytes 16, 1, 0, 0
    // give 272. Each byte is widened before its shift so that the top one cannot overflow a signed
    // int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool readStageProto(const uint8_t* data, size_t size, STAGE_PROTO& out, std::string& why) {
    // Must come first, as the subtraction in the length check would wrap for a shorter file.
    if (size < kStageHeader) {
        why = "the file is shorter than its 12-byte header";
        return false;
    }
    const uint32_t length = readLength(data + 8);
    // Bytes behind the payload are allowed: a 100-byte file has room for 88, and with a length of
    // 80 the last 8 are ignored.
    if (length > size - kStageHeader) {
        why = "the payload is shorter than the header's length field (" + std::to_string(length) + " bytes)";
        return false;
    }
    Unpacked doc;
    if (!doc.unpack(data + kStageHeader, length, why)) return false;
    Reader r;
    STAGE_PROTO p;
    // The move at the end replaces the whole record, so the caller's id has to be carried over.
    p.id = out.id;
    if (!readStageRoot(r, doc.root, p)) {
        why = r.why;
        return false;
    }
    out = std::move(p);
    return true;
}

bool readStagePoints(const uint8_t* data, size_t size, std::vector<STAGE_POINT_PROTO>& out, std::string& why) {
    out.clear();
    Unpacked doc;
    if (!doc.unpack(data, size, why)) return false;
    Reader r;
    const auto* a = r.array(doc.root, "the root");
    if (!a) {
        why = r.why;
        return false;
    }
    // Checked before the vector is sized from the file's count. An empty array is accepted and
    // gives a map without points.
    if (a->size > kMaxMapPoints) {
        why = "the map has more than " + std::to_string(kMaxMapPoints) + " points";
        return false;
    }
    std::vector<STAGE_POINT_PROTO> points(a->size);
    for (uint32_t i = 0; i < a->size; ++i) {
        if (!readPoint(r, a->ptr[i], i, points[i])) {
            why = r.why;
            return false;
        }
    }
    out = std::move(points);
    return true;
}

// Launch must go on with whatever data is sound, so a damaged file costs only its own content: the map
// then has no points, a stage keeps its place in the table with the empty record. One line says which.
void Stage::loadAllStagePoints() {
    const char* name = "waypoints.cfg";
    const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(name);
    std::string why;
    if (bytes.empty())
        why = "missing or empty";
    else
        readStagePoints(bytes.data(), bytes.size(), s_pointProtos, why);
    // The text doubles as the failure flag, since every failing path of readStagePoints fills it.
    // Clearing also matters for a missing file, where the reader never ran and older points would
    // remain.
    if (!why.empty()) {
        s_pointProtos.clear();
        std::fprintf(stderr, "blib: %s: %s; the map has no points\n", name, why.c_str());
    }
}

void Stage::loadAllStageProto() {
    s_stageProtos.clear();
    // Takes index 0, so that the first stage point lands at index 1.
    s_stageProtos.emplace_back();
    uint16_t k = 1;
    for (const auto& point : s_pointProtos) {
        // Gates use up no number: after twenty stages and a gate, the next stage gets 21.
        if (point.stageId == 0) continue;
        // The longest name, ten digits and ".stage", needs 17 bytes with its terminator.
        char name[32];
        std::snprintf(name, sizeof name, "%u.stage", point.stageId);
        STAGE_PROTO proto;
        proto.id = k++;
        const blib::Bytes bytes = blib::FileUtils::getInstance()->getDataFromFile(name);
        std::string why;
        if (bytes.empty()) why = "missing or empty";
        else readStageProto(bytes.data(), bytes.size(), proto, why);
        if (!why.empty())
            std::fprintf(stderr, "blib: %s: %s; stage %u is left empty\n", name, why.c_str(), unsigned(proto.id));
        // Pushed after a failure as well; leaving it out would shift every later stage away from
        // the index equal to its id.
        s_stageProtos.push_back(std::move(proto));
    }
}
