/*
 * Pins down the text rules of the network code without sending anything: percent encoding, the
 * server time body, the coupon reply and the coupon address. The tests are mostly tables of input
 * and expected result, with many entries at the edges of a rule. The parsers report refusal by
 * returning false, while couponUrl returns an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/PercentEncoding.h"
#include "game/progress/Net.h"

namespace {

TEST(PercentEncoding, KeepsUnreservedAndEscapesTheRest) {
    struct Case {
        std::string in, out;
    };
    // Each entry is checked in both directions. The last one needs an explicit length of 3,
    // because a plain string would end at its first zero byte.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"A&B C", "A%26B%20C"},
        {"a+b=c?d#e/f%g", "a%2Bb%3Dc%3Fd%23e%2Ff%25g"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blib::percentEncode(c.in), c.out);
        EXPECT_EQ(blib::percentDecode(c.out), c.in);
    }
    // Decoding accepts lower-case hex digits and leaves a plus sign as it is, not as a space.
    EXPECT_EQ(blib::percentDecode("%c3%a9+"), "\xC3\xA9+");
    for (const char* bad : {"%", "%4", "%G0", "ab%2"}) EXPECT_FALSE(blib::percentDecode(bad)) << bad;
}

TEST(NetParse, ServerTimeBodyIsABareNumber) {
    struct Case {
        std::string body;
        bool ok;
        unsigned time;
    };
    // The number is read as signed 64 bits and its low 32 bits are kept. So 4294967296, which is
    // 2^32, becomes 0, and -1 becomes 4294967295. White space is accepted in front but not behind.
    // The literal with the zero byte is split, since "\000" would be read as one escape.
    const Case cases[] = {
        {"1700000000", true, 1700000000u},
        {"0", true, 0},
        {" \t\n42", true, 42},                       // leading white space is allowed
        {"+42", true, 42},
        {"-1", true, 4294967295u},                   // read as 64 bits, then truncated
        {"4294967296", true, 0},
        {"9223372036854775807", true, 4294967295u},
        {"-9223372036854775808", true, 0},
        {"9223372036854775808", false, 0},           // beyond 64 bits
        {"99999999999999999999999", false, 0},
        {"1700000000 ", false, 0},
        {"1700000000\n", false, 0},
        {"1700000000\r\n", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"12a", false, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
        {std::string("17\0" "00", 5), false, 0},
    };
    for (const Case& c : cases) {
        unsigned t = 12345;
        EXPECT_EQ(Net::parseServerTime(c.body, t), c.ok) << '"' << c.body << '"';
        if (c.ok) {
            EXPECT_EQ(t, c.time) << c.body;
        }
    }
}

TEST(NetParse, CouponReply) {
    Net::CouponReply r;
    ASSERT_TRUE(Net::parseCouponReply(
        R"({"state":0,"rewards":[{"reward_type":8,"reward_num":100},{"reward_type":3,"reward_num":2},)"
        R"({"reward_type":"1","reward_num":1},{"reward_num":5},{"reward_type":7,"reward_num":1.5}]})",
        r));
    EXPECT_EQ(r.state, 0);
    EXPECT_TRUE(r.hasRewards);
    // Of the five entries, the third has its type as a string, the fourth has no type and the
    // fifth has a fractional number. They are skipped without failing the whole reply.
    ASSERT_EQ(r.rewards.size(), 2u) << "only entries with two integer fields count";
    EXPECT_EQ(r.rewards[0].type, 8);
    EXPECT_EQ(r.rewards[0].num, 100);
    EXPECT_EQ(r.rewards[1].type, 3);
    EXPECT_EQ(r.rewards[1].num, 2);

    // The same object is filled again, so the parser has to clear the rewards of the previous
    // reply.
    ASSERT_TRUE(Net::parseCouponReply(R"({"state":2})", r));
    EXPECT_EQ(r.state, 2);
    EXPECT_FALSE(r.hasRewards);
    EXPECT_TRUE(r.rewards.empty());

    for (const char* bad : {"", "not json", "[1]", R"({"state":"0"})", R"({"state":0.5})", R"({"rewards":[]})",
                            R"({"state":0)"})
        EXPECT_FALSE(Net::parseCouponReply(bad, r)) << bad;
}

TEST(NetParse, CouponUrlEncodesBothValuesAndRefusesToCut) {
    EXPECT_EQ(Net::couponUrl("http://h:1", "d 1", "A&B C"), "http://h:1/verify_coupon?devId=d%201&vcode=A%26B%20C");
    const std::string base = "http://h:1";
    // The fixed part is 39 characters long, which leaves 471 of the 510 for the code. 471 fit
    // exactly and 472 do not. Escaped spaces take three each, so 157 fit and the 158 tried below
    // do not.
    const std::size_t fixed = (base + "/verify_coupon?devId=d&vcode=").size();
    const std::string fits(510 - fixed, 'x');
    EXPECT_EQ(Net::couponUrl(base, "d", fits).size(), 510u);
    EXPECT_EQ(Net::couponUrl(base, "d", fits + "x"), "");
    // Each escaped byte takes three characters of the limit.
    EXPECT_EQ(Net::couponUrl(base, "d", std::string((510 - fixed) / 3 + 1, ' ')), "");
}

}  // namespace
