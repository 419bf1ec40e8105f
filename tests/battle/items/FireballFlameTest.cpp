// The "Through" item's fireball and the flame the level keeps of it.
#include "engine/render/Sprite.h"
#include "tests/battle/items/ItemsLevel.h"

using blib::Vec2;

class FireballFlameTest : public ItemsLevel {};

// Found by the level fuzzer (fuzz_level, corpus plan-10 under UBSan): a colour bubble turned into the
// fireball keeps its old burst picture, so it bursts by the burst-picture path, which never forgot the
// flame; the next flash or row bomb that burst read the freed flame.
TEST_F(FireballFlameTest, TheFlameOfABurstFireballIsNeverLeftDangling) {
    setCount(UserData::Through, 1);
    open(proto());
    ASSERT_TRUE(startPlaying());
    BLIB* loaded = battle->current();
    ASSERT_NE(loaded->getBgSpr("blowup"), nullptr);
    battle->onClickItem(5);
    ASSERT_EQ(loaded->value, 19);
    ASSERT_TRUE(battle->onTouchBegan(Vec2(320, 700)));
    battle->onTouchEnded(Vec2(320, 700));
    ASSERT_EQ(battle->state, FLYING);
    ASSERT_TRUE(battle->fireballFlame());
    for (int i = 0; i < 600 && battle->fireballFlame()->getParent(); ++i) frame();
    // The fireball burnt through, docked and burst; what the level keeps of its flame is still a sprite.
    EXPECT_EQ(battle->fireballFlame()->getParent(), nullptr);
    EXPECT_EQ(battle->fireballFlame()->getChildrenCount(), 0u);
}
