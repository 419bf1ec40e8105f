#include "game/progress/LifeTimer.h"

#include <algorithm>
#include <cstdint>

#include "engine/platform/Clock.h"
#include "game/progress/UserData.h"
#include "game/ui/Helper.h"
#include "game/ui/PageTag.h"

namespace {
void fireLivesChanged() { Helper::fireEvent(EVT_LIVES_CHANGED); }

// Sums in 64 bits so that a huge stored count cannot wrap below the limit.
unsigned addCapped(unsigned lives, uint64_t more, unsigned limit) {
    return unsigned(std::min<uint64_t>(uint64_t(lives) + more, limit));
}
}  // namespace

bool isLifeMax() {
    const UserData* ud = UserData::getInstance();
    return ud && ud->getLifeCur() == ud->getLifeMax();
}

void lifeTimerTick(float) {
    UserData* ud = UserData::getInstance();
    if (!ud) return;
    const unsigned now = unsigned(blib::Clock::deviceSeconds());

    if (const unsigned until = ud->getLifeTimer(); until != 0) {
        if (now >= until) {
            ud->setLifeCur(ud->getLifeMax());
            ud->setLifeTimer(0);
        }
        fireLivesChanged();
        return;
    }
    const unsigned due = ud->getRecoverTime();
    if (due == 0 || isLifeMax()) {
        // While the lives are full the countdown keeps being pushed, so a spent life starts a full one.
        ud->setRecoverTime(now + kLifeRecoverSeconds);
        return;
    }
    if (now < due) {
        fireLivesChanged();
        return;
    }
    const unsigned limit = ud->getLifeMax();
    unsigned lives = addCapped(ud->getLifeCur(), 1, limit);
    const unsigned late = now - due;
    unsigned next = now + kLifeRecoverSeconds;
    if (late >= kLifeRecoverSeconds) {
        lives = addCapped(lives, late / kLifeRecoverSeconds, limit);
        next = now + kLifeRecoverSeconds - late % kLifeRecoverSeconds;
    }
    ud->setLifeCur(lives);
    ud->setRecoverTime(next);
    fireLivesChanged();
}
