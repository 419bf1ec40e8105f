#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/KeyValueStore.h"
#include "game/progress/UserData.h"
#include "tests/progress/TempDataDir.h"

// A value written through must be on disk when its setter returns: the child sets it and is killed at
// once, with no chance to close the store or run a destructor; the parent reopens and finds it.
TEST(Durability, ValueSurvivesSigkillRightAfterTheSetter) {
    TempDataDir dir;
    for (unsigned round = 0; round < 40; ++round) {
        // SQLite connections must not cross a fork: each process opens its own.
        UserData::destory_instance();
        blib::KeyValueStore::destroyInstance();
        const unsigned coins = 1000 + round * 7;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            UserData* ud = UserData::create_instance();
            ud->loadAll();
            ud->setStageStars(round, round % 4);
            ud->setCoin(coins);
            raise(SIGKILL);
            _exit(3);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

        UserData* ud = UserData::create_instance();
        ud->loadAll();
        EXPECT_EQ(ud->getCoin(), coins) << "round " << round;
        EXPECT_EQ(ud->getStageStars(round), round % 4) << "round " << round;
    }
    UserData::destory_instance();
}
