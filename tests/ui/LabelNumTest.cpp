/*
 * Checks how LabelNum turns a string into a row of glyph sprites: the frame a character gets,
 * where it stands, and when the row is rebuilt. The fixture registers solid frames of known size,
 * so the expected positions are plain arithmetic on a digit 24 wide and 32 high. The scene tests
 * read the row through shown(), which skips sprites left over from a longer string. The last two
 * tests call static functions of the label and need neither scene nor frames.
 */
#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "game/ui/Helper.h"
#include "game/ui/LabelNum.h"
#include "tests/ui/TestFrames.h"
#include "tests/ui/UiFixture.h"

class LabelNumTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        for (char d = '0'; d <= '9'; ++d) addTestFrame(std::string("f1_") + d, 24, 32);
        addTestFrame("ff_dot", 8, 8);
    }
    static std::vector<blib::Sprite*> shown(LabelNum* label) {
        std::vector<blib::Sprite*> out;
        // The label keeps sprites that a shorter string no longer uses, detached and hidden, so
        // counting the list alone would give too many.
        for (auto& g : label->getGlyphs())
            if (g->getParent() == label && g->isVisible()) out.push_back(g.get());
        return out;
    }
};

TEST_F(LabelNumTest, SeparatedMillionsShowSevenDigitsAndTwoDotsOnTheBaseline) {
    LabelNum* label = Helper::addLabelNum(scene, "1234567", {320, 480}, 0, true);
    EXPECT_EQ(label->getString(), "1,234,567");
    auto glyphs = shown(label);
    ASSERT_EQ(glyphs.size(), 9u);
    auto* cache = blib::SpriteFrameCache::getInstance();
    const std::string expected = "1,234,567";
    int digits = 0, dots = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const char c = expected[i];
        // The character is stored in the user-data pointer itself as an integer, so it is cast
        // back and not dereferenced.
        EXPECT_EQ(static_cast<char>(reinterpret_cast<intptr_t>(glyphs[i]->getUserData())), c);
        // A separator takes a full 24-wide cell like a digit, and a glyph stands at its cell's
        // centre: the first digit at 12, the first comma at 36, the last digit at 204.
        EXPECT_FLOAT_EQ(glyphs[i]->getPositionX(), 12 + 24 * static_cast<float>(i));
        if (c == ',') {
            ++dots;
            EXPECT_EQ(glyphs[i]->getSpriteFrame(), cache->getSpriteFrameByName("ff_dot"));
            EXPECT_FLOAT_EQ(glyphs[i]->getPositionY(), 10);
        } else {
            ++digits;
            EXPECT_EQ(glyphs[i]->getSpriteFrame(), cache->getSpriteFrameByName(std::string("f1_") + c));
            EXPECT_FLOAT_EQ(glyphs[i]->getPositionY(), 16);
        }
    }
    EXPECT_EQ(digits, 7);
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(label->getContentSize(), blib::Size(9 * 24, 32));
    EXPECT_EQ(label->getAnchorPoint(), blib::Vec2(0.5f, 0.5f));
}

TEST_F(LabelNumTest, RedrawsLazilyAndReusesItsGlyphs) {
    LabelNum* label = Helper::addLabelNum(scene, "98765", {100, 100});
    // A copy of the list, so the later comparisons are against the sprites that drew 98765.
    const auto before = label->getGlyphs();

    label->setString("98765");
    EXPECT_FALSE(label->isDirty());

    label->setString("42");
    EXPECT_EQ(shown(label).size(), 5u);  // nothing until the next frame
    frame();
    auto glyphs = shown(label);
    ASSERT_EQ(glyphs.size(), 2u);
    // The sprite that drew the 9 now draws the 4: the same object with another frame.
    EXPECT_EQ(glyphs[0], before[0].get());
    EXPECT_EQ(glyphs[0]->getSpriteFrame(),
              blib::SpriteFrameCache::getInstance()->getSpriteFrameByName("f1_4"));
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(before[i]->isVisible());
        EXPECT_EQ(before[i]->getParent(), nullptr);
    }
    EXPECT_EQ(label->getContentSize().width, 48);

    label->setString("123456");
    frame();
    EXPECT_EQ(shown(label).size(), 6u);
    ASSERT_EQ(label->getGlyphs().size(), 6u);  // five reused, one new
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(label->getGlyphs()[i], before[i]);

    label->setString("");
    frame();
    EXPECT_TRUE(shown(label).empty());
    EXPECT_EQ(label->getContentSize(), blib::Size());
}

TEST_F(LabelNumTest, SpacingWidensTheLayout) {
    LabelNum* label = Helper::addLabelNum(scene, "123", {0, 0});
    label->setSpacing(4);
    frame();
    // The pitch is 24 + 4 = 28, but no spacing follows the last glyph, so the width is 84 - 4 =
    // 80.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 3 * 28 - 4);
    EXPECT_FLOAT_EQ(label->getGlyphs()[2]->getPositionX(), 12 + 2 * 28);
}

TEST(LabelNumGlyphs, FrameNamesFollowTheStyleTable) {
    struct Case {
        int style;
        char c;
        const char* frame;
    };
    // Styles and frame sets are not one to one: 4 and 8 share f0_, 5 and 6 share f6_. An unknown
    // character or style gives an empty name.
    const Case cases[] = {
        {0, '7', "f1_7"},     {1, '0', "f2_0"},     {3, '9', "f4_9"},   {4, '5', "f0_5"},
        {5, '1', "f6_1"},     {6, '1', "f6_1"},     {7, '2', "f8_2"},   {8, '3', "f0_3"},
        {2, '*', "f3_mul"},   {2, '+', "f3_add"},   {2, '-', "f3_sub"}, {2, '.', "f3_dot"},
        {2, '/', "f3_slash"}, {2, ':', "f3_colon"}, {7, ',', "ff_dot"}, {0, 'x', ""},
        {9, '1', ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(LabelNum::glyphFrameName(static_cast<uint8_t>(k.style), k.c), k.frame)
            << k.style << " " << k.c;
}

TEST(LabelNumGlyphs, SeparatorsGoEveryThreeFromTheRight) {
    EXPECT_EQ(LabelNum::withThousandsSeparators(""), "");
    // Lengths of three and six would show a stray leading comma if the grouping were off by one.
    EXPECT_EQ(LabelNum::withThousandsSeparators("123"), "123");
    EXPECT_EQ(LabelNum::withThousandsSeparators("1234"), "1,234");
    EXPECT_EQ(LabelNum::withThousandsSeparators("123456"), "123,456");
    EXPECT_EQ(LabelNum::withThousandsSeparators("1234567"), "1,234,567");
}
