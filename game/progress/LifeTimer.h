#pragma once

// The life rules. Lives come back one every kLifeRecoverSeconds of device time up to "LifeMax"; an
// unlimited-lives period ("LifeTimer" ≠ 0) holds them until it ends. Run every second by the launch
// sequence (and once at launch, which credits the lives that fell due while the game was closed).
// Fires EVT_LIVES_CHANGED on every tick that does more than restart the countdown (full lives, or no
// countdown yet). `dt` is the scheduler's and is not used: the rule works from the device clock alone.
void lifeTimerTick(float dt = 0.0f);

// "LifeCur" equals "LifeMax" (a reward can push the lives above the limit, which is not "max").
bool isLifeMax();

constexpr unsigned kLifeRecoverSeconds = 300;
