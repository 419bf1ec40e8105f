/*
 * Starts music and short effects through AudioEngine, subject to the switches and volumes held
 * here. Sound is handed a callback that leads to playSound, and the engine's finish callbacks
 * lower the static count that playSound checks before it starts another effect. create_instance
 * has to come first, as getInstance returns null until then.
 */
#include "game/app/Audio.h"

#include <cjson/cJSON.h>

#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "game/app/Dump.h"
#include "game/progress/UserData.h"
#include "game/services/Sound.h"

using blib::AudioEngine;

namespace {
constexpr int kMaxSounds = 4;
// Seconds: a track dies away and the next rises instead of cutting from one scene's music to the next.
// The scene change's cloud covers about one second.
constexpr double kFadeOut = 0.5;
constexpr double kFadeIn = 0.8;

bool valid(int id) { return id != AudioEngine::INVALID_AUDIO_ID; }

float level(unsigned percent) { return static_cast<float>(percent) / 100.0f; }

// The floor at 0 covers a finish callback that comes after setSoundOnOff has zeroed the count; a
// negative count would let more than kMaxSounds effects start.
void releaseSound() {
    if (Audio::s_soundRef > 0) --Audio::s_soundRef;
}
}  // namespace

Audio* Audio::s_instance = nullptr;
int Audio::s_soundRef = 0;

Audio* Audio::create_instance() {
    if (!s_instance) {
        s_instance = new Audio();
        Dump::setProvider("audio", [] { return s_instance ? s_instance->dumpJson() : nullptr; });
        Sound::setPlayer([](const std::string& file) { s_instance->playSound(file); });
    }
    return s_instance;
}

Audio* Audio::getInstance() { return s_instance; }

// The player callback uses s_instance without a null check, so it is taken away before the delete.
void Audio::destory_instance() {
    Dump::removeProvider("audio");
    Sound::setPlayer(nullptr);
    delete s_instance;
    s_instance = nullptr;
}

// The file is stored before the switch is checked, so that setMusicOnOff(true) has something to
// replay. The id is cleared first too: if the new track cannot start, later pause and volume calls
// do nothing instead of reaching the old track.
void Audio::playMusic(const std::string& file, bool loop) {
    if (valid(m_musicId) && !m_musicFile.empty()) AudioEngine::fadeOutMusic(m_musicId, kFadeOut);
    m_musicFile = file;
    m_musicId = AudioEngine::INVALID_AUDIO_ID;
    if (!m_musicOn) return;
    const int id = AudioEngine::fadeInMusic(file, loop, level(m_musicVolume), kFadeIn);
    if (valid(id)) m_musicId = id;
}

void Audio::stopMusic() {
    if (valid(m_musicId)) AudioEngine::fadeOutMusic(m_musicId, kFadeOut);
}

void Audio::pauseMusic() {
    if (valid(m_musicId)) AudioEngine::pause(m_musicId);
}

void Audio::resumeMusic() {
    if (m_musicOn && valid(m_musicId)) AudioEngine::resume(m_musicId);
}

void Audio::playSound(const std::string& file) {
    if (!m_soundOn || s_soundRef >= kMaxSounds) return;
    const int id = AudioEngine::play2d(file, false, level(m_soundVolume));
    if (!valid(id)) return;
    ++s_soundRef;
    m_soundIds.push_back(id);
    // Only the static count is touched, so a sound outliving the singleton is harmless.
    AudioEngine::setFinishCallback(id, [](int, const std::string&) { releaseSound(); });
}

// The list still holds effects that have finished, so the count may be lowered more often than
// effects are running. With three started and one finished the count is 2, and three releases take
// it to 1, 0 and 0.
void Audio::stopSound() {
    for (int id : m_soundIds) {
        if (!valid(id)) continue;
        AudioEngine::stop(id);
        releaseSound();
    }
    m_soundIds.clear();
}

void Audio::setMusicOnOff(bool on) {
    // Set before playMusic, which returns without starting anything while the switch is off.
    m_musicOn = on;
    if (m_musicFile.empty()) return;
    if (on)
        playMusic(m_musicFile, true);
    else
        stopMusic();
}

void Audio::setSoundOnOff(bool on) {
    m_soundOn = on;
    if (on) return;
    stopSound();
    s_soundRef = 0;
}

void Audio::applySwitches(unsigned music, unsigned sound) {
    setMusicOnOff(music != 0);
    setSoundOnOff(sound != 0);
}

void Audio::applyStoredSwitches() {
    const UserData* data = UserData::getInstance();
    if (!data) return;
    // Volumes go before the switches: applySwitches may start the music, which fades in to the
    // level stored at that moment.
    setMusicVolume(data->getMusicVolume());
    setSoundVolume(data->getSoundVolume());
    applySwitches(data->getMusic(), data->getSound());
}

void Audio::setMusicVolume(unsigned percent) {
    m_musicVolume = std::min(percent, 100u);
    if (valid(m_musicId)) AudioEngine::setVolume(m_musicId, level(m_musicVolume));
}

void Audio::setSoundVolume(unsigned percent) { m_soundVolume = std::min(percent, 100u); }

void Audio::cache(const std::string& file) { AudioEngine::preload(file); }

std::string Audio::comboSound(const std::string& file, int combo) {
    if (combo < 2 || (file != "s_blow_3.mp3" && file != "s_blow_n.mp3")) return file;
    // Combo 3 turns "s_blow_3.mp3" into "s_blow_3_3.mp3"; combo 12 is held at 8 and gives
    // "s_blow_3_8.mp3".
    const int step = combo < kComboSteps ? combo : kComboSteps;
    return file.substr(0, file.size() - 4) + "_" + std::to_string(step) + ".mp3";
}

cJSON* Audio::dumpJson() const {
    cJSON* audio = cJSON_CreateObject();
    if (m_musicFile.empty())
        cJSON_AddNullToObject(audio, "music");
    else
        cJSON_AddStringToObject(audio, "music", m_musicFile.c_str());
    cJSON_AddBoolToObject(audio, "music_on", m_musicOn);
    cJSON_AddBoolToObject(audio, "sound_on", m_soundOn);
    cJSON* playing = cJSON_AddArrayToObject(audio, "playing");
    // Ids stay listed until stopSound, so those the engine reports as Error are left out.
    for (int id : m_soundIds)
        if (AudioEngine::getState(id) != AudioEngine::AudioState::Error)
            cJSON_AddItemToArray(playing, cJSON_CreateString(AudioEngine::getFile(id).c_str()));
    cJSON_AddBoolToObject(audio, "music_playing",
                          valid(m_musicId) && AudioEngine::getState(m_musicId) == AudioEngine::AudioState::Playing);
    cJSON_AddNumberToObject(audio, "sound_ref", s_soundRef);
    cJSON_AddNumberToObject(audio, "music_volume", m_musicVolume);
    cJSON_AddNumberToObject(audio, "sound_volume", m_soundVolume);
    return audio;
}
