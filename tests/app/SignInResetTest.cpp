/*
 * Checks when the daily sign-in count starts again. Each row stores a count and a last day in
 * UserData, runs resetDailySignIn for a fixed day and reads both back: they are either kept as
 * they were or both set to 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "game/app/GameApplication.h"
#include "game/progress/UserData.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(SignInResetTest, ResetRules) {
    const blib::test::TempWritableDir dir("signin");
    UserData::create_instance();
    UserData* data = UserData::getInstance();
    data->loadAll();

    // Days are plain whole numbers, so today - 1 is yesterday, and the result does not depend on
    // the real date.
    const unsigned today = 20445;
    struct Case {
        const char* what;
        unsigned signedDays, last, expectSigned, expectLast;
    } cases[] = {
        {"first launch", 0, 0, 0, 0},
        {"a full cycle finished yesterday starts again", 7, today - 1, 0, 0},
        {"a full cycle finished today is kept", 7, today, 7, today},
        {"signed yesterday, cycle under way", 5, today - 1, 5, today - 1},
        {"a day missed", 3, today - 2, 0, 0},
        {"the clock is earlier than the last sign-in", 3, today + 1, 0, 0},
        {"more than seven days signed", 8, today, 0, 0},
    };
    for (const auto& c : cases) {
        // Both values are set for each row because the reset writes to the same UserData.
        data->setSignedDay(c.signedDays);
        data->setLastSignTime(c.last);
        GameApplication::resetDailySignIn(today);
        EXPECT_EQ(data->getSignedDay(), c.expectSigned) << c.what;
        EXPECT_EQ(data->getLastSignTime(), c.expectLast) << c.what;
    }
    UserData::destory_instance();
}
