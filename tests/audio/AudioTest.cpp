/*
 * Checks how the Audio singleton plays effects and music through AudioEngine, and how its
 * switches, volumes and dump behave. A fixture sets up engine and singleton around each test, and
 * a test moves playback on by stepping the engine by hand, so lengths are counted in frames of
 * 1/60 s. Results are read from two sides: what Audio stores (ids, file name, switches, the static
 * s_soundRef) and what the engine reports for the same ids. The two may differ on purpose, since
 * Audio keeps ids of sounds that are already over.
 */
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/Audio.h"
#include "game/app/Dump.h"
#include "game/progress/UserData.h"
#include "game/services/Sound.h"
#include "tests/support/TempDir.h"

using blib::AudioEngine;
using State = AudioEngine::AudioState;

namespace {
class AudioSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the search paths, so the bare file names used in the tests resolve in the
        // fixture directory.
        blib::FileUtils::getInstance()->setSearchPaths({AUDIO_FIXTURES});
        ASSERT_TRUE(AudioEngine::init(true));
        // The count is static and not tied to an instance, so it is set to 0 before the new one
        // starts.
        Audio::s_soundRef = 0;
        audio = Audio::create_instance();
    }
    void TearDown() override {
        // The instance goes before the engine it plays through. A test may already have destroyed
        // it, so this call has to work with no instance too.
        Audio::destory_instance();
        AudioEngine::end();
    }
    // Playback moves on only through these updates, not by waiting: frames(30) is 30/60 = 0.5 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) AudioEngine::update(1.0 / 60.0);
    }
    // Counts music and effects together, so a looping track adds 1.
    static size_t playing() { return AudioEngine::getPlayingIds().size(); }

    // Dangles once a test destroys the singleton; such a test must assign the new instance before
    // using it again.
    Audio* audio = nullptr;
};

TEST_F(AudioSwitches, AFifthEffectIsDroppedWhileFourPlay) {
    // Four starts fill the limit. The short half.wav goes first so that one place frees up while
    // the three long ones still play.
    for (const char* file : {"half.wav", "long.mp3", "long.mp3", "long.mp3"}) audio->playSound(file);
    EXPECT_EQ(Audio::s_soundRef, 4);
    audio->playSound("low.wav");
    EXPECT_EQ(Audio::s_soundRef, 4);
    EXPECT_EQ(audio->getSoundIds().size(), 4u);
    EXPECT_EQ(playing(), 4u);

    frames(30);  // half.wav ends
    EXPECT_EQ(Audio::s_soundRef, 3);
    audio->playSound("low.wav");
    audio->playSound("low.wav");  // dropped again, not queued
    EXPECT_EQ(Audio::s_soundRef, 4);
    EXPECT_EQ(playing(), 4u);
    frames(200);
    EXPECT_EQ(Audio::s_soundRef, 0);
    EXPECT_EQ(playing(), 0u);
    // Five ids are the first four plus the one low.wav that started; the two dropped calls left
    // none.
    EXPECT_EQ(audio->getSoundIds().size(), 5u);  // kept until the next stopSound
}

// A failed start must leave the count alone: with no playback to end, nothing would give its place
// back, and four failures would silence all effects.
TEST_F(AudioSwitches, AnEffectThatCannotStartIsNotCounted) {
    audio->playSound("missing.mp3");
    audio->playSound("noise.mp3");
    EXPECT_EQ(Audio::s_soundRef, 0);
    EXPECT_TRUE(audio->getSoundIds().empty());
}

TEST_F(AudioSwitches, SoundOffStopsEveryEffectAndResetsTheCount) {
    audio->playSound("half.wav");
    frames(30);  // one already over: stopSound must still not take the count below 0
    // Audio now holds four ids but counts three, as half.wav is over. Taking off one per id on
    // stop would give 3 - 4 = -1.
    for (int i = 0; i < 3; ++i) audio->playSound("long.mp3");
    audio->playMusic("long.mp3", true);
    EXPECT_EQ(Audio::s_soundRef, 3);

    audio->setSoundOnOff(false);
    EXPECT_FALSE(audio->isSoundOn());
    EXPECT_EQ(Audio::s_soundRef, 0);
    EXPECT_TRUE(audio->getSoundIds().empty());
    EXPECT_EQ(playing(), 1u);  // the music plays on
    audio->playSound("low.wav");
    EXPECT_EQ(Audio::s_soundRef, 0);
    // Runs past the length of the stopped effects, to show that no late ending changes the count.
    frames(200);
    EXPECT_EQ(Audio::s_soundRef, 0);

    audio->setSoundOnOff(true);
    // The fifth start is dropped, so the full limit of four is free again after the reset.
    for (int i = 0; i < 5; ++i) audio->playSound("low.wav");
    EXPECT_EQ(Audio::s_soundRef, 4);
    frames(18);
    EXPECT_EQ(Audio::s_soundRef, 0);
}

// Every part of the game plays its effects through Sound::play, including code that runs in tools and tests
// with no audio at all.
TEST_F(AudioSwitches, TheSoundCallPlaysThroughTheAudioWhileThereIsOne) {
    Sound::play("half.wav");
    EXPECT_EQ(Audio::s_soundRef, 1);
    EXPECT_EQ(audio->getSoundIds().size(), 1u);
    audio->setSoundOnOff(false);
    Sound::play("half.wav");  // the switch still holds
    EXPECT_EQ(playing(), 0u);

    Audio::destory_instance();
    // With no instance the call does nothing, though the engine is still running.
    Sound::play("half.wav");
    EXPECT_EQ(playing(), 0u);
    // A new instance starts with sound on, whatever the switch of the old one was.
    audio = Audio::create_instance();
    Sound::play("half.wav");
    EXPECT_EQ(playing(), 1u);
}

// While music is off, playMusic stores the file name but starts nothing, and the id stays invalid.
// Switching on starts the stored file looping, even though false was passed here.
TEST_F(AudioSwitches, MusicAskedForWhileOffStartsLoopingWhenSwitchedOn) {
    audio->setMusicOnOff(false);
    audio->playMusic("half.mp3", false);
    EXPECT_EQ(audio->getMusicFile(), "half.mp3");
    EXPECT_EQ(audio->getMusicId(), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(playing(), 0u);

    audio->setMusicOnOff(true);
    const int id = audio->getMusicId();
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(AudioEngine::isMusic(id));
    frames(120);  // four times its length: it loops
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);

    audio->setMusicOnOff(false);
    // A stopped id reads as Error, which tells it apart from a paused one.
    EXPECT_EQ(AudioEngine::getState(id), State::Error);
    EXPECT_EQ(audio->getMusicId(), id);  // the id stays stored
}

// With no track ever asked for, switching on has no file to start.
TEST_F(AudioSwitches, TheMusicSwitchAloneChangesNothingElse) {
    audio->setMusicOnOff(false);
    audio->setMusicOnOff(true);
    EXPECT_TRUE(audio->isMusicOn());
    EXPECT_EQ(audio->getMusicId(), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(playing(), 0u);
}

TEST_F(AudioSwitches, ANewTrackReplacesTheOldAndPauseResumeFollowTheSwitch) {
    audio->playMusic("long.mp3", true);
    const int first = audio->getMusicId();
    audio->playMusic("low.mp3", true);
    const int second = audio->getMusicId();
    EXPECT_EQ(AudioEngine::getState(first), State::Error);
    EXPECT_EQ(AudioEngine::getFile(second), "low.mp3");

    audio->pauseMusic();
    EXPECT_EQ(AudioEngine::getState(second), State::Paused);
    audio->resumeMusic();
    EXPECT_EQ(AudioEngine::getState(second), State::Playing);

    audio->pauseMusic();
    // Switching off stops the paused track for good, so resumeMusic finds nothing to bring back.
    audio->setMusicOnOff(false);
    audio->resumeMusic();
    EXPECT_EQ(playing(), 0u);

    audio->stopMusic();
    audio->stopMusic();  // a stale id does no harm
    // stopMusic kept the file name, so switching on starts the track again; its id is read afresh.
    audio->setMusicOnOff(true);
    EXPECT_EQ(AudioEngine::getState(audio->getMusicId()), State::Playing);
}

TEST_F(AudioSwitches, StoredSwitchesAreOnForAnythingButZero) {
    audio->playMusic("long.mp3", true);
    audio->applySwitches(0, 0);
    EXPECT_FALSE(audio->isMusicOn());
    EXPECT_FALSE(audio->isSoundOn());
    EXPECT_EQ(playing(), 0u);
    audio->applySwitches(2, 1);
    EXPECT_TRUE(audio->isMusicOn());
    EXPECT_TRUE(audio->isSoundOn());
    EXPECT_EQ(playing(), 1u);
}

TEST_F(AudioSwitches, SwitchesComeFromThePlayerData) {
    // Drops any store left from earlier, so that the one used below is created after the temporary
    // directory is in place.
    blib::KeyValueStore::destroyInstance();
    const blib::test::TempWritableDir dir("audio");
    UserData* data = UserData::create_instance();
    data->loadAll();
    data->setMusic(0);
    data->setSound(1);
    data->setMusicVolume(30);
    data->setSoundVolume(70);
    audio->applyStoredSwitches();
    EXPECT_FALSE(audio->isMusicOn());
    EXPECT_TRUE(audio->isSoundOn());
    EXPECT_EQ(audio->getMusicVolume(), 30u);
    EXPECT_EQ(audio->getSoundVolume(), 70u);
    // The opposite pair of values shows that the two switches are not mixed up.
    data->setMusic(1);
    data->setSound(0);
    audio->applyStoredSwitches();
    EXPECT_TRUE(audio->isMusicOn());
    EXPECT_FALSE(audio->isSoundOn());
    // Player data and store are released while the directory still exists; it is removed when the
    // body ends, before TearDown.
    UserData::destory_instance();
    blib::KeyValueStore::destroyInstance();
}

// Levels run from 0 to 100 and reach the engine as a fraction: 40 becomes 0.4. A music level acts
// on the running track at once, an effect level only on later starts.
TEST_F(AudioSwitches, VolumesReachTheTrackPlayingAndTheEffectsStartedAfter) {
    audio->playMusic("long.mp3", true);
    audio->playSound("half.wav");
    const int effect = audio->getSoundIds().back();
    audio->setMusicVolume(40);
    audio->setSoundVolume(250);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(audio->getMusicId()), 0.4f);
    EXPECT_EQ(audio->getSoundVolume(), 100u) << "a level past 100 is full";
    audio->setSoundVolume(25);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(effect), 1.0f) << "an effect keeps the level it started with";
    audio->playSound("low.mp3");
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(audio->getSoundIds().back()), 0.25f);
    // A track started later, or started again by the switch, plays at the level set.
    audio->setMusicOnOff(false);
    audio->setMusicOnOff(true);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(audio->getMusicId()), 0.4f);
}

// From combo 2 on, the number goes before the extension, and it stops at 8: combo 10 gives
// s_blow_n_8.mp3. Combos 0 and 1 keep the plain name, as do s_glass.mp3 and s_blow_1.mp3 at combo
// 4.
TEST_F(AudioSwitches, TheClearPopClimbsWithTheCombo) {
    struct Case {
        const char* file;
        int combo;
        const char* played;
    };
    for (const Case& c : {Case{"s_blow_3.mp3", 0, "s_blow_3.mp3"}, Case{"s_blow_3.mp3", 1, "s_blow_3.mp3"},
                          Case{"s_blow_3.mp3", 2, "s_blow_3_2.mp3"}, Case{"s_blow_n.mp3", 5, "s_blow_n_5.mp3"},
                          Case{"s_blow_3.mp3", 8, "s_blow_3_8.mp3"}, Case{"s_blow_n.mp3", 10, "s_blow_n_8.mp3"},
                          Case{"s_glass.mp3", 4, "s_glass.mp3"}, Case{"s_blow_1.mp3", 4, "s_blow_1.mp3"}})
        EXPECT_EQ(Audio::comboSound(c.file, c.combo), c.played) << c.file << " at combo " << c.combo;
}

TEST_F(AudioSwitches, DumpShowsTheMusicTheSwitchesAndTheEffectsPlaying) {
    // The printed text and the tree are separate allocations, so the text is copied out and then
    // both are freed.
    auto dump = [&] {
        cJSON* json = audio->dumpJson();
        char* text = cJSON_PrintUnformatted(json);
        std::string out = text;
        cJSON_free(text);
        cJSON_Delete(json);
        return out;
    };
    // The text is compared whole, so the order of the keys counts as well as their values.
    EXPECT_EQ(dump(), R"({"music":null,"music_on":true,"sound_on":true,"playing":[],"music_playing":false,)"
                      R"("sound_ref":0,"music_volume":100,"sound_volume":100})");
    audio->playMusic("long.mp3", true);
    audio->playSound("half.wav");
    audio->playSound("low.mp3");
    // Switching on what is already on must not stop the effects in progress.
    audio->setSoundOnOff(true);
    EXPECT_EQ(dump(), R"({"music":"long.mp3","music_on":true,"sound_on":true,"playing":["half.wav","low.mp3"],)"
                      R"("music_playing":true,"sound_ref":2,"music_volume":100,"sound_volume":100})");
    // 18 frames are 0.3 s: low.mp3 is over, half.wav is not. The music name stays in the dump
    // after the switch, and only music_playing turns false.
    frames(18);
    audio->setMusicOnOff(false);
    EXPECT_EQ(dump(), R"({"music":"long.mp3","music_on":false,"sound_on":true,"playing":["half.wav"],)"
                      R"("music_playing":false,"sound_ref":1,"music_volume":100,"sound_volume":100})");

    // The singleton is the game's dump provider for its whole life.
    EXPECT_NE(Dump::text().find(R"("audio":{"music":"long.mp3","music_on":false)"), std::string::npos);
    Audio::destory_instance();
    EXPECT_EQ(Dump::text().find(R"("audio")"), std::string::npos);
}
}  // namespace
