#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/GameApplication.h"
#include "game/progress/RecordCipher.h"
#include "game/progress/UserData.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// Going to the background rewrites every record: a record damaged on disk since it was last written comes
// back whole, and the frame loop stops until the app returns.
TEST(BackgroundTest, GoingToTheBackgroundSavesEverythingAndStopsTheLoop) {
    const blib::test::TempWritableDir dir("background");
    UserData::create_instance();
    UserData::getInstance()->loadAll();
    UserData::getInstance()->setCoin(4321);

    const std::string coinName = okname("Coin");
    const uint8_t junk[16] = {1, 2, 3};
    ASSERT_TRUE(blib::KeyValueStore::getInstance()->set(coinName, junk, sizeof junk));

    GameApplication app;
    app.applicationDidEnterBackground();
    EXPECT_FALSE(blib::Director::getInstance()->isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(blib::Director::getInstance()->isAnimating());

    UserData::destory_instance();
    UserData::create_instance();
    UserData::getInstance()->loadAll();
    EXPECT_EQ(UserData::getInstance()->getCoin(), 4321u);
    UserData::destory_instance();
    blib::KeyValueStore::destroyInstance();
    blib::Director::destroyInstance();
}
