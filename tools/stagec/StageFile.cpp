/*
 * Turns a finished stage record into the bytes of a stage file, or into JSON text for reading.
 * pack builds the MessagePack payload in a growing buffer first, because the header in front of it
 * needs the final length. It flips the rows so that they count from the bottom, while toJson keeps
 * the record's own top-first order and row numbers.
 */
#include "tools/stagec/StageFile.h"

#include <msgpack.h>

namespace {

// The row is passed in because board bubbles are written with their row in the file, not the one
// in the record. The order of the five values is part of the format.
void packBubble(msgpack_packer& pk, const BLIB_PROTO& b, uint32_t fileRow) {
    msgpack_pack_array(&pk, 5);
    msgpack_pack_uint32(&pk, b.aux);
    msgpack_pack_uint32(&pk, b.value);
    msgpack_pack_uint32(&pk, b.col);
    msgpack_pack_uint32(&pk, fileRow);
    msgpack_pack_uint32(&pk, b.buff);
}

void jsonBubble(std::string& out, const BLIB_PROTO& b) {
    out += "{\"aux\":" + std::to_string(b.aux) + ",\"value\":" + std::to_string(b.value) +
           ",\"row\":" + std::to_string(b.row) + ",\"col\":" + std::to_string(b.col) +
           ",\"buff\":" + std::to_string(b.buff) + "}";
}

// The callback appends its item to the same string itself; this adds only brackets and commas, so
// an empty sequence gives [].
template <class Seq, class Fn>
void jsonList(std::string& out, const Seq& seq, Fn each) {
    out += '[';
    bool first = true;
    for (const auto& item : seq) {
        if (!first) out += ',';
        first = false;
        each(item);
    }
    out += ']';
}

}  // namespace

blib::Bytes StageFile::pack(const STAGE_PROTO& p) {
    msgpack_sbuffer buf;
    msgpack_sbuffer_init(&buf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buf, msgpack_sbuffer_write);

    // Rows alternate long and short, so top and bottom share a stagger when the count is odd. With
    // firstRowType 0, 3 rows give a bottom stagger of 0 and 4 rows give 1.
    const uint32_t n = uint32_t(p.rows.size());
    // The loader takes the bottom row's stagger and turns it into the top row's by the row count's parity.
    const uint32_t bottomStagger = (n % 2 == 1) ? (p.firstRowType & 1) : 1 - (p.firstRowType & 1);

    // The 14 must equal the number of elements packed below; adding or dropping one without
    // changing it breaks the nesting for a reader.
    msgpack_pack_array(&pk, 14);
    msgpack_pack_uint32(&pk, p.mode);
    msgpack_pack_uint32(&pk, bottomStagger);
    msgpack_pack_uint32(&pk, n);
    msgpack_pack_uint32(&pk, n);
    msgpack_pack_uint8(&pk, p.shots);
    msgpack_pack_uint8(&pk, p.randomSend);
    msgpack_pack_uint8(&pk, p.shuffleColor);
    msgpack_pack_array(&pk, p.starScores.size());
    for (uint32_t s : p.starScores) msgpack_pack_uint32(&pk, s);
    msgpack_pack_array(&pk, p.sendProtos.size());
    for (const auto& b : p.sendProtos) packBubble(pk, b, b.row);
    msgpack_pack_array(&pk, n);
    // With 3 rows, i = 0 writes rows[2] and stamps its bubbles with row 0.
    for (uint32_t i = 0; i < n; ++i) {
        const auto& row = p.rows[n - 1 - i];  // file row i counts from the bottom
        msgpack_pack_array(&pk, row.size());
        for (const auto& b : row) packBubble(pk, b, i);
    }
    msgpack_pack_uint8(&pk, p.background);
    msgpack_pack_uint8(&pk, p.guide);
    msgpack_pack_uint16(&pk, p.goal);
    msgpack_pack_array(&pk, p.itemFlags.size());
    for (auto [id, flag] : p.itemFlags) {
        msgpack_pack_array(&pk, 2);
        msgpack_pack_uint32(&pk, id);
        msgpack_pack_uint8(&pk, flag);
    }

    blib::Bytes out = {'B', 'L', 'I', 'B', 'S', 'T', 'G', 1};
    const uint32_t len = uint32_t(buf.size);
    // Lowest byte first on any machine: a length of 300 becomes 44, 1, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(len >> (8 * k)));
    out.insert(out.end(), buf.data, buf.data + buf.size);
    // Only after the copy above, as this frees the memory buf.data points to.
    msgpack_sbuffer_destroy(&buf);
    return out;
}

std::string StageFile::toJson(const STAGE_PROTO& p) {
    std::string o = "{\"mode\":" + std::to_string(uint32_t(p.mode)) +
                    ",\"firstRowType\":" + std::to_string(p.firstRowType) + ",\"rows\":";
    jsonList(o, p.rows, [&](const auto& row) { jsonList(o, row, [&](const BLIB_PROTO& b) { jsonBubble(o, b); }); });
    o += ",\"randomSend\":" + std::to_string(p.randomSend) + ",\"shuffleColor\":" + std::to_string(p.shuffleColor) +
         ",\"shots\":" + std::to_string(p.shots) + ",\"sendProtos\":";
    jsonList(o, p.sendProtos, [&](const BLIB_PROTO& b) { jsonBubble(o, b); });
    o += ",\"starScores\":";
    jsonList(o, p.starScores, [&](uint32_t s) { o += std::to_string(s); });
    o += ",\"goal\":" + std::to_string(p.goal) + ",\"itemFlags\":{";
    bool first = true;
    // JSON keys must be strings, hence the quotes around the id. The map iterates in ascending id
    // order, so equal records give equal text.
    for (auto [id, flag] : p.itemFlags) {
        if (!first) o += ',';
        first = false;
        o.append("\"").append(std::to_string(id)).append("\":").append(std::to_string(flag));
    }
    o += "},\"background\":" + std::to_string(p.background) + ",\"guide\":" + std::to_string(p.guide) + "}";
    return o;
}
