/*
 * Feeds hand-built MessagePack bytes to the loaders of the sign-in, share and CD key
 * configurations. Pack writes the bytes, and the loaders take values by their position in each
 * map, not by key. Each test first loads a good file, then offers damaged ones and checks that the
 * earlier result survives. The sign and share tables are static, so what a test loads there
 * outlasts it.
 */
#include <gtest/gtest.h>
#include <msgpack.h>

#include <string>
#include <vector>

#include "game/screens/CfgDoc.h"
#include "game/screens/PageCDKey.h"
#include "game/screens/PageShared.h"
#include "game/screens/PageSign.h"

namespace {

// A small MessagePack writer for the fixtures: arrays of maps whose values are numbers or strings.
class Pack {
public:
    // The packer keeps a pointer to m_buf and the destructor frees that buffer, so a Pack has to
    // stay where it was built; the writing methods return references for that reason.
    Pack() {
        msgpack_sbuffer_init(&m_buf);
        msgpack_packer_init(&m_pk, &m_buf, msgpack_sbuffer_write);
    }
    ~Pack() { msgpack_sbuffer_destroy(&m_buf); }
    // Writes only the header. The caller must follow it with exactly n elements, or for map with n
    // key and value pairs, unless a malformed file is wanted.
    Pack& array(uint32_t n) { return msgpack_pack_array(&m_pk, n), *this; }
    Pack& map(uint32_t n) { return msgpack_pack_map(&m_pk, n), *this; }
    Pack& num(int64_t v) { return msgpack_pack_int64(&m_pk, v), *this; }
    // A string takes two calls: the first writes its length, the second its raw bytes without a
    // terminator.
    Pack& str(const std::string& s) {
        msgpack_pack_str(&m_pk, s.size());
        msgpack_pack_str_body(&m_pk, s.data(), s.size());
        return *this;
    }
    // A map entry: an ignored key, then the value.
    Pack& kv(int64_t v) { return str("k").num(v); }
    Pack& kv(const std::string& v) { return str("k").str(v); }
    // Returns a copy, so the bytes outlive a temporary Pack that is destroyed at the end of the
    // same statement.
    std::vector<uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(m_buf.data), reinterpret_cast<const uint8_t*>(m_buf.data) + m_buf.size};
    }

private:
    msgpack_sbuffer m_buf;
    msgpack_packer m_pk;
};

// Value i of day k, both from 0, is 10 * (k + 1) + i: day 1 holds 10, 11, 12 and a full day 7
// holds 70 to 76. lastDayValues matters only when there is a seventh day.
std::vector<uint8_t> signFile(unsigned days, unsigned lastDayValues) {
    Pack p;
    p.array(days);
    for (unsigned k = 0; k < days; ++k) {
        const unsigned n = k == 6 ? lastDayValues : 3;
        p.map(n);
        for (unsigned i = 0; i < n; ++i) p.kv(int64_t(10 * (k + 1) + i));
    }
    return p.bytes();
}

// For an empty vector the loader gets size 0 and a pointer that may be null.
bool loadSign(const std::vector<uint8_t>& b, std::string& why) { return PageSign::loadSignCfgFrom(b.data(), b.size(), why); }

}  // namespace

TEST(SignCfg, DaysAndTheirRewardsByPosition) {
    std::string why;
    ASSERT_TRUE(loadSign(signFile(7, 7), why)) << why;
    ASSERT_EQ(s_signProtos.size(), 7u);
    // Value 2 is the count, value 3 the id.
    EXPECT_EQ(s_signProtos[0].items.size(), 1u);
    EXPECT_EQ(s_signProtos[0].items[0].count, 11u);
    EXPECT_EQ(s_signProtos[0].items[0].id, 12u);
    // Seven values make three rewards: 73 and 74 are count and id of the first, 75 and 76 of the
    // second, and 72 is the id of the third.
    ASSERT_EQ(s_signProtos[6].items.size(), 3u);
    EXPECT_EQ(s_signProtos[6].items[0].id, 74u);
    EXPECT_EQ(s_signProtos[6].items[0].count, 73u);
    EXPECT_EQ(s_signProtos[6].items[1].id, 76u);
    EXPECT_EQ(s_signProtos[6].items[1].count, 75u);
    EXPECT_EQ(s_signProtos[6].items[2].id, 72u);
}

TEST(SignCfg, DamagedFilesLeaveTheTableAlone) {
    std::string why;
    ASSERT_TRUE(loadSign(signFile(7, 7), why));
    std::vector<uint8_t> truncated = signFile(7, 7);
    // Three bytes are exactly the last entry: two for the key "k" and one for the number 76. The
    // map still announces seven entries but holds six.
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> notArray = Pack().map(0).bytes();
    // An array that claims four billion elements in six bytes.
    std::vector<uint8_t> hugeClaim{0xdd, 0xff, 0xff, 0xff, 0xff, 0x90};
    Pack text;
    text.array(7);
    // Each day has its full seven values; what is wrong is the text in second place, where the
    // count belongs.
    for (int k = 0; k < 7; ++k) text.map(7).kv(1).kv("two").kv(3).kv(4).kv(5).kv(6).kv(7);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"six days", signFile(6, 3)},
        {"day 7 without its extras", signFile(7, 5)},
        {"truncated", truncated},
        {"not an array", notArray},
        {"huge claim", hugeClaim},
        {"a text for a number", text.bytes()},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        const std::vector<UI_SIGN_PROTO> before = s_signProtos;
        EXPECT_FALSE(loadSign(c.bytes, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(s_signProtos.size(), before.size()) << c.what << ": the last good table stays";
    }
}

TEST(ShareCfg, MessagesAndTitle) {
    PageShared::s_shareContent.clear();
    std::string why;
    // The first map gives a message and the title, the second only a message.
    auto good = Pack().array(2).map(2).kv("first").kv("the title").map(1).kv("second").bytes();
    ASSERT_TRUE(PageShared::loadSharedCfgFrom(good.data(), good.size(), why)) << why;
    EXPECT_EQ(PageShared::s_shareContent, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(PageShared::s_packageName, "the title");

    // In the third file the first map is readable and the fault comes in the second, so a loader
    // may not store anything until the whole file has passed.
    for (auto bad : {Pack().array(1).map(1).kv("no title").bytes(), Pack().array(0).bytes(),
                     Pack().array(2).map(2).kv("a").kv("b").map(1).kv(3).bytes()}) {
        EXPECT_FALSE(PageShared::loadSharedCfgFrom(bad.data(), bad.size(), why));
        EXPECT_EQ(PageShared::s_shareContent.size(), 2u) << "nothing of a refused file is taken";
    }
    PageShared::s_shareContent.clear();
}

TEST(CdkeyCfg, TheFirstStringIsThePlaceholder) {
    auto* page = new PageCDKey();
    std::string why;
    // The 5 after "more" does no harm, because only the first value of each map becomes a text.
    auto good = Pack().array(2).map(1).kv("Type here").map(2).kv("more").kv(5).bytes();
    ASSERT_TRUE(page->loadCdkeyCfgFrom(good.data(), good.size(), why)) << why;
    EXPECT_EQ(page->getTexts(), (std::vector<std::string>{"Type here", "more"}));
    auto none = Pack().array(0).bytes();
    EXPECT_FALSE(page->loadCdkeyCfgFrom(none.data(), none.size(), why));
    auto number = Pack().array(1).map(1).kv(5).bytes();
    EXPECT_FALSE(page->loadCdkeyCfgFrom(number.data(), number.size(), why));
    EXPECT_EQ(page->getTexts().size(), 2u);
    page->release();
}
