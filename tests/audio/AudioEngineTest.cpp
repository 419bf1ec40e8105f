#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "tests/support/TempDir.h"

using blib::AudioEngine;
using State = AudioEngine::AudioState;

namespace {
constexpr double kFrame = 1.0 / 60.0;

void useFixtures() { blib::FileUtils::getInstance()->setSearchPaths({AUDIO_FIXTURES}); }

// Frames are counted from 1: frame k brings the engine time to k/60 s.
struct FrameLoop {
    int frame = 0;
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            AudioEngine::update(kFrame);
        }
    }
};

class HeadlessAudio : public ::testing::Test {
protected:
    void SetUp() override {
        useFixtures();
        ASSERT_TRUE(AudioEngine::init(true));
    }
    void TearDown() override { AudioEngine::end(); }
    FrameLoop loop;
};

TEST_F(HeadlessAudio, LengthsAreThoseOfTheDecodedSamples) {
    struct Case {
        const char* file;
        double seconds;
    };
    const Case cases[] = {
        {"half.wav", 0.5},  {"half.mp3", 0.5}, {"odd.wav", 22491.0 / 44100.0}, {"low.wav", 0.3},
        {"low.mp3", 0.3},   {"long.mp3", 2.0}, {"missing.mp3", -1.0},          {"noise.mp3", -1.0},
    };
    // Measured as a stream first, then from the cached effect: both must agree to the sample.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_NEAR(AudioEngine::getDuration(c.file), c.seconds, 1.0 / 44100.0);
        EXPECT_EQ(AudioEngine::preload(c.file), c.seconds > 0);
        EXPECT_NEAR(AudioEngine::getDuration(c.file), c.seconds, 1.0 / 44100.0);
    }
}

// Preloading music (as the start page and the map do) leaves it to be streamed: a 25 s track would
// otherwise sit decoded in memory for nothing.
TEST_F(HeadlessAudio, PreloadDecodesEffectsButNotTracks) {
    EXPECT_TRUE(AudioEngine::preload("long.mp3"));
    EXPECT_TRUE(AudioEngine::isDecoded("long.mp3"));
    EXPECT_TRUE(AudioEngine::preload("track.mp3"));
    EXPECT_FALSE(AudioEngine::isDecoded("track.mp3"));
    EXPECT_NEAR(AudioEngine::getDuration("track.mp3"), 25.0, 0.3);  // with the encoder's padding
    EXPECT_FALSE(AudioEngine::preload("noise.mp3"));
    EXPECT_FALSE(AudioEngine::preload("missing.mp3"));

    const int music = AudioEngine::playMusic("track.mp3", false);
    EXPECT_NE(music, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_FALSE(AudioEngine::isDecoded("track.mp3"));
    // Played as an effect after all, it is decoded then.
    EXPECT_NE(AudioEngine::play2d("track.mp3"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(AudioEngine::isDecoded("track.mp3"));
}

TEST_F(HeadlessAudio, SoundFinishesOnTheFirstFrameAtOrPastItsEnd) {
    struct Case {
        const char* file;
        bool music;
        int startAfter;  // frames run before the play
        int endFrame;
    };
    const Case cases[] = {
        {"half.wav", false, 0, 30},  // 0.5 s = 30 frames exactly
        {"half.mp3", false, 0, 30},  // the encoder's padding is not part of the length
        {"odd.wav", false, 0, 31},   // 0.51 s ends inside frame 31
        {"low.mp3", false, 7, 25},   // 7/60 + 0.3 s
        {"half.mp3", true, 3, 33},   // music that does not loop ends the same way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FrameLoop frames;
        frames.run(c.startAfter);
        const int id = c.music ? AudioEngine::playMusic(c.file, false) : AudioEngine::play2d(c.file);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        std::optional<int> endedOn;
        std::string endedFile;
        AudioEngine::setFinishCallback(id, [&](int endedId, const std::string& file) {
            EXPECT_EQ(endedId, id);
            endedOn = frames.frame;
            endedFile = file;
        });
        frames.run(c.endFrame - 1 - c.startAfter);
        EXPECT_FALSE(endedOn);
        EXPECT_EQ(AudioEngine::getState(id), State::Playing);
        frames.run(1);
        EXPECT_EQ(endedOn, c.endFrame);
        EXPECT_EQ(endedFile, c.file);
        EXPECT_EQ(AudioEngine::getState(id), State::Error);
        frames.run(60);
        EXPECT_EQ(endedOn, c.endFrame);  // once only
        // Each case runs on a fresh clock.
        AudioEngine::init(true);
    }
}

TEST_F(HeadlessAudio, LoopsNeverEndAndStoppedSoundsReportNothing) {
    const int looped = AudioEngine::play2d("half.wav", true);
    const int music = AudioEngine::playMusic("low.mp3", true);
    const int stopped = AudioEngine::play2d("half.mp3");
    int calls = 0;
    for (int id : {looped, music, stopped}) AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    loop.run(10);
    AudioEngine::stop(stopped);
    EXPECT_EQ(AudioEngine::getState(stopped), State::Error);
    loop.run(600);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(AudioEngine::getPlayingIds(), (std::vector<int>{looped, music}));
    AudioEngine::stopAll();
    EXPECT_TRUE(AudioEngine::getPlayingIds().empty());
    loop.run(60);
    EXPECT_EQ(calls, 0);
}

TEST_F(HeadlessAudio, APauseMovesTheEndByItsLength) {
    const int effect = AudioEngine::play2d("half.wav");
    const int music = AudioEngine::playMusic("half.mp3", false);
    std::vector<std::pair<int, int>> ended;  // id, frame
    for (int id : {effect, music})
        AudioEngine::setFinishCallback(id, [&](int endedId, const std::string&) { ended.emplace_back(endedId, loop.frame); });
    loop.run(10);
    AudioEngine::pause(effect);
    AudioEngine::pause(effect);  // a second pause must not restart the pause
    loop.run(5);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(effect), State::Paused);
    EXPECT_EQ(AudioEngine::getState(music), State::Paused);
    loop.run(15);
    AudioEngine::resume(effect);  // paused 20 frames in all
    loop.run(10);
    AudioEngine::resumeAll();  // music paused 25 frames
    loop.run(100);
    EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{effect, 50}, {music, 55}}));
}

TEST_F(HeadlessAudio, FilesThatDoNotPlayGiveNoId) {
    EXPECT_EQ(AudioEngine::play2d("missing.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d("noise.mp3"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::playMusic("missing.mp3"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::playMusic("noise.mp3"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(AudioEngine::getPlayingIds().empty());
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::play2d("half.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getDuration("half.wav"), -1.0);
}

TEST_F(HeadlessAudio, CallbacksMayPlayAndStopSounds) {
    const int first = AudioEngine::play2d("half.wav");
    const int sameEnd = AudioEngine::play2d("half.mp3");
    int next = AudioEngine::INVALID_AUDIO_ID;
    std::vector<std::pair<std::string, int>> ended;
    auto record = [&](int, const std::string& file) { ended.emplace_back(file, loop.frame); };
    AudioEngine::setFinishCallback(first, [&](int, const std::string& file) {
        record(first, file);
        AudioEngine::stop(sameEnd);  // due in this very update: it must not report
        next = AudioEngine::play2d("low.wav");
        AudioEngine::setFinishCallback(next, record);
    });
    AudioEngine::setFinishCallback(sameEnd, record);
    loop.run(60);
    EXPECT_EQ(ended, (std::vector<std::pair<std::string, int>>{{"half.wav", 30}, {"low.wav", 48}}));
    EXPECT_NE(next, first);
}

TEST_F(HeadlessAudio, MusicIsOneTrackAtATime) {
    const int a = AudioEngine::playMusic("long.mp3");
    bool aEnded = false;
    AudioEngine::setFinishCallback(a, [&](int, const std::string&) { aEnded = true; });
    const int effect = AudioEngine::play2d("long.mp3");
    const int b = AudioEngine::playMusic("half.mp3");
    EXPECT_EQ(AudioEngine::getState(a), State::Error);
    EXPECT_EQ(AudioEngine::getState(b), State::Playing);
    EXPECT_EQ(AudioEngine::getState(effect), State::Playing);  // effects are not music
    EXPECT_TRUE(AudioEngine::isMusic(b));
    EXPECT_FALSE(AudioEngine::isMusic(effect));
    loop.run(200);
    EXPECT_FALSE(aEnded);
}

TEST_F(HeadlessAudio, UncacheStopsOnlyTheEffectsOfThatFile) {
    const int half = AudioEngine::play2d("half.wav");
    const int low = AudioEngine::play2d("low.wav");
    const int music = AudioEngine::playMusic("half.wav", true);
    AudioEngine::uncache("half.wav");
    EXPECT_EQ(AudioEngine::getState(half), State::Error);
    EXPECT_EQ(AudioEngine::getState(low), State::Playing);
    EXPECT_EQ(AudioEngine::getState(music), State::Playing);
    EXPECT_NE(AudioEngine::play2d("half.wav"), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getPlayingIds(), (std::vector<int>{music}));
}

// A bot restarts the engine for every level it plays; the sounds it decoded stay decoded, but only while
// they are the same files.
TEST(HeadlessAudioRestart, KeptSoundsAreThoseOfTheFilesAsTheyAreNow) {
    namespace fs = std::filesystem;
    const blib::test::TempDir temp("kept-sounds");
    const fs::path dir = temp.path();
    fs::create_directories(dir / "other");
    fs::copy_file(fs::path(AUDIO_FIXTURES) / "half.wav", dir / "kept.wav");
    fs::copy_file(fs::path(AUDIO_FIXTURES) / "low.wav", dir / "other" / "kept.wav");
    auto lengthAfterRestart = [](const fs::path& folder) {
        blib::FileUtils::getInstance()->setSearchPaths({folder.string()});
        EXPECT_TRUE(AudioEngine::init(true));
        AudioEngine::preload("kept.wav");
        const double seconds = AudioEngine::getDuration("kept.wav");
        AudioEngine::end();
        return seconds;
    };
    EXPECT_NEAR(lengthAfterRestart(dir), 0.5, 1e-4);
    EXPECT_NEAR(lengthAfterRestart(dir), 0.5, 1e-4) << "kept";
    EXPECT_NEAR(lengthAfterRestart(dir / "other"), 0.3, 1e-4) << "another file of that name";
    fs::copy_file(dir / "other" / "kept.wav", dir / "kept.wav", fs::copy_options::overwrite_existing);
    EXPECT_NEAR(lengthAfterRestart(dir), 0.3, 1e-4) << "the file was rewritten";
    useFixtures();
}

// The bot preloads every effect of a level and plays few: they are decoded at the first play or length
// query, to the same lengths. A file rewritten after its preload shows that nothing was decoded before.
TEST(HeadlessAudioLater, PreloadedEffectsAreDecodedAtTheirFirstUse) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "blib-later-sounds";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* file : {"half.mp3", "low.wav", "noise.mp3"}) fs::copy_file(fs::path(AUDIO_FIXTURES) / file, dir / file);
    fs::copy_file(fs::path(AUDIO_FIXTURES) / "half.wav", dir / "swapped.wav");
    blib::FileUtils::getInstance()->setSearchPaths({dir.string()});
    AudioEngine::setDecodeOnFirstPlay(true);
    ASSERT_TRUE(AudioEngine::init(true));
    for (const char* file : {"half.mp3", "low.wav", "noise.mp3", "swapped.wav"}) EXPECT_TRUE(AudioEngine::preload(file)) << file;
    EXPECT_FALSE(AudioEngine::preload("missing.mp3"));
    fs::copy_file(dir / "low.wav", dir / "swapped.wav", fs::copy_options::overwrite_existing);

    EXPECT_NEAR(AudioEngine::getDuration("swapped.wav"), 0.3, 1.0 / 44100.0);
    EXPECT_NEAR(AudioEngine::getDuration("half.mp3"), 0.5, 1.0 / 44100.0);
    EXPECT_EQ(AudioEngine::getDuration("noise.mp3"), -1.0);
    EXPECT_EQ(AudioEngine::play2d("noise.mp3"), AudioEngine::INVALID_AUDIO_ID);
    const int low = AudioEngine::play2d("low.wav");
    ASSERT_NE(low, AudioEngine::INVALID_AUDIO_ID);
    FrameLoop loop;
    loop.run(18);  // 0.3 s
    EXPECT_TRUE(AudioEngine::getPlayingIds().empty()) << "low.wav ends at its decoded length";
    AudioEngine::end();
    AudioEngine::setDecodeOnFirstPlay(false);
    fs::remove_all(dir);
    useFixtures();
}

TEST(HeadlessAudioDriver, HeadlessUsesTheDummyDriverWhateverTheEnvironmentSays) {
    useFixtures();
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ASSERT_TRUE(AudioEngine::init(true));
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(AudioEngine::getDriverName(), "dummy");
    EXPECT_FALSE(AudioEngine::isFallback());
    EXPECT_TRUE(AudioEngine::isHeadless());
    AudioEngine::end();
}

// The headless device outlives its engine; a later headless engine plays on it, and a real device asked
// for after it is really tried (here a card that does not exist, so the engine falls back).
TEST(HeadlessAudioDriver, TheKeptHeadlessDeviceServesTheNextHeadlessEngineAndGivesWayToARealOne) {
    useFixtures();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(AudioEngine::init(true));
        EXPECT_EQ(AudioEngine::getDriverName(), "dummy");
        EXPECT_NEAR(AudioEngine::getDuration("half.wav"), 0.5, 1.0 / 44100.0);
        const int id = AudioEngine::play2d("half.wav");
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        FrameLoop loop;
        loop.run(31);
        EXPECT_EQ(AudioEngine::getState(id), State::Error) << "half.wav ends after 0.5 s";
        AudioEngine::end();
    }
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "blib_no_such_card", 1);
    ASSERT_TRUE(AudioEngine::init(false));
    EXPECT_TRUE(AudioEngine::isFallback());
    EXPECT_FALSE(AudioEngine::isHeadless());
    AudioEngine::end();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
}

// A real device that cannot be opened (ALSA, pointed at a card that does not exist).
class NoSoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        useFixtures();
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "blib_no_such_card", 1);
        ASSERT_TRUE(AudioEngine::init(false));
    }
    void TearDown() override {
        AudioEngine::end();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("AUDIODEV");
    }
    // The dummy driver plays in wall time: wait for the mixer's reports, a frame at a time.
    static bool runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            SDL_Delay(10);
            AudioEngine::update(0.01);
        }
        return done();
    }
};

TEST_F(NoSoundDevice, FallsBackToTheDummyDriverAndStillReportsEnds) {
    EXPECT_TRUE(AudioEngine::isFallback());
    EXPECT_EQ(AudioEngine::getDriverName(), "dummy");
    EXPECT_FALSE(AudioEngine::isHeadless());

    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ended;
    bool offMainThread = false;
    auto record = [&](int id, const std::string&) {
        offMainThread |= std::this_thread::get_id() != mainThread;
        ended.push_back(id);
    };
    const int played = AudioEngine::play2d("low.wav");
    const int stopped = AudioEngine::play2d("long.mp3");
    const int music = AudioEngine::playMusic("low.mp3", false);
    for (int id : {played, stopped, music}) {
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        AudioEngine::setFinishCallback(id, record);
    }
    AudioEngine::stop(stopped);
    ASSERT_TRUE(runUntil([&] { return ended.size() >= 2; }));
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_NE(std::find(ended.begin(), ended.end(), played), ended.end());
    EXPECT_NE(std::find(ended.begin(), ended.end(), music), ended.end());
    EXPECT_TRUE(AudioEngine::getPlayingIds().empty());
}

// The launch opens the device on a worker: frames run on meanwhile, and the first call that needs the
// device waits for it, whether the opening is over by then or not.
TEST_F(NoSoundDevice, ADeviceOpenedAsideIsThereForTheFirstCallThatNeedsIt) {
    AudioEngine::end();
    AudioEngine::initOpeningAside();
    AudioEngine::update(kFrame);
    AudioEngine::update(kFrame);
    EXPECT_NEAR(AudioEngine::getTime(), 2 * kFrame, 1e-9);
    const int id = AudioEngine::play2d("low.wav");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(AudioEngine::isFallback());
    EXPECT_FALSE(AudioEngine::isHeadless());
    bool ended = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ended = true; });
    EXPECT_TRUE(runUntil([&] { return ended; }));

    // Ended while still opening: nothing is left running, and a new engine opens as usual.
    AudioEngine::initOpeningAside();
    AudioEngine::end();
    EXPECT_FALSE(AudioEngine::isInitialized());
    ASSERT_TRUE(AudioEngine::init(false));
}

TEST_F(NoSoundDevice, MoreEffectsThanChannelsAllPlayAndEnd) {
    std::vector<int> ids, ended;
    for (int i = 0; i < 40; ++i) {
        const int id = AudioEngine::play2d(i % 2 ? "low.wav" : "low.mp3");
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        AudioEngine::setFinishCallback(id, [&](int endedId, const std::string&) { ended.push_back(endedId); });
        ids.push_back(id);
    }
    ASSERT_TRUE(runUntil([&] { return ended.size() >= ids.size(); }));
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, ids);
}
// Music that changes without a cut: the new track waits while the old one dies away, then plays; the
// old one, forgotten at once, never reports an end.
TEST_F(NoSoundDevice, AFadedOutTrackHandsOverToTheNextWhenItHasDiedAway) {
    std::vector<int> ended;
    auto record = [&](int id, const std::string&) { ended.push_back(id); };
    const int old = AudioEngine::playMusic("long.mp3", true);
    ASSERT_NE(old, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setFinishCallback(old, record);
    AudioEngine::fadeOutMusic(old, 0.2);
    EXPECT_EQ(AudioEngine::getState(old), AudioEngine::AudioState::Error);
    const int next = AudioEngine::fadeInMusic("low.mp3", false, 0.5f, 0.1);
    ASSERT_NE(next, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setFinishCallback(next, record);
    EXPECT_EQ(AudioEngine::getState(next), AudioEngine::AudioState::Playing);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(next), 0.5f);
    ASSERT_TRUE(runUntil([&] { return !ended.empty(); })) << "the waiting track never started or never ended";
    EXPECT_EQ(ended, std::vector<int>{next});
    EXPECT_EQ(AudioEngine::fadeInMusic("missing.mp3", true, 1.0f, 0.1), AudioEngine::INVALID_AUDIO_ID);
}

// A paused track would never finish its fade: it stops at once and the next starts. A track stopped while
// it waits leaves the next one asked for to wait and start in its place.
TEST_F(NoSoundDevice, APausedTrackStopsAtOnceAndAWaitingTrackCanBeStopped) {
    std::vector<int> ended;
    auto record = [&](int id, const std::string&) { ended.push_back(id); };
    const int paused = AudioEngine::playMusic("long.mp3", true);
    AudioEngine::pause(paused);
    AudioEngine::fadeOutMusic(paused, 5.0);
    const int next = AudioEngine::fadeInMusic("low.mp3", false, 1.0f, 0.05);
    AudioEngine::setFinishCallback(next, record);
    ASSERT_TRUE(runUntil([&] { return !ended.empty(); }));
    EXPECT_EQ(ended, std::vector<int>{next});

    const int playing = AudioEngine::playMusic("long.mp3", true);
    AudioEngine::fadeOutMusic(playing, 0.3);
    const int dropped = AudioEngine::fadeInMusic("long.mp3", true, 1.0f, 0.05);
    AudioEngine::stop(dropped);
    EXPECT_EQ(AudioEngine::getState(dropped), AudioEngine::AudioState::Error);
    const int last = AudioEngine::fadeInMusic("low.mp3", false, 1.0f, 0.05);
    AudioEngine::setFinishCallback(last, record);
    ASSERT_TRUE(runUntil([&] { return ended.size() >= 2; }));
    EXPECT_EQ(ended, (std::vector<int>{next, last}));
    EXPECT_TRUE(AudioEngine::getPlayingIds().empty()) << "the looping track stopped while it waited never began";
}

}  // namespace
