#include "engine/audio/AudioEngine.h"

#include <SDL2/SDL_thread.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <unordered_set>

#include "engine/audio/Mixer.h"
#include "engine/platform/FileUtils.h"

namespace blib {

namespace {
// Sums of 1/60 s drift from the exact value by far less than this; one sample at 44.1 kHz is 23 us.
constexpr double kTimeSlack = 1e-6;
// Seconds; anything longer is music.
constexpr double kLongestEffect = 20.0;

struct Sound {
    std::string file;
    bool loop = false;
    bool music = false;
    int channel = -1;      // device mode, effects only
    double endTime = 0;    // headless: engine time at which a non-looping sound ends
    double pausedAt = 0;   // headless: engine time of the pause
    bool paused = false;
    float volume = 1.0f;
    AudioEngine::FinishCallback callback;
};

bool s_decodeOnFirstPlay = false;

struct Engine {
    Mixer mixer;
    bool headless = false;
    std::future<bool> opening;  // valid while the device opens on a worker (initOpeningAside)
    std::unordered_set<std::string> preloadLater;  // preloaded effects not decoded yet
    double time = 0;
    int musicId = AudioEngine::INVALID_AUDIO_ID;
    std::map<int, Sound> sounds;  // by id, which is the order of starting
    // A track asked for by fadeInMusic while the one before was still fading out, and its fade-in.
    int waitingMusic = AudioEngine::INVALID_AUDIO_ID;
    double waitingFade = 0;
};

std::unique_ptr<Engine> s_engine;
// Across engines too, so that an id kept from before an init() never names a newer sound.
int s_nextId = 0;

// Everything that touches the mixer first lets a device that is still opening finish.
void settle() {
    if (s_engine && s_engine->opening.valid()) s_engine->opening.get();
}

bool stillOpening() {
    return s_engine && s_engine->opening.valid() &&
           s_engine->opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

Sound* find(int id) {
    settle();
    if (!s_engine) return nullptr;
    auto it = s_engine->sounds.find(id);
    return it == s_engine->sounds.end() ? nullptr : &it->second;
}

int add(Sound sound) {
    const int id = s_nextId++;
    if (sound.music) s_engine->musicId = id;
    s_engine->sounds.emplace(id, std::move(sound));
    return id;
}

// The record goes before the callback runs, so the callback may play, stop or uncache freely.
void finish(int id) {
    auto it = s_engine->sounds.find(id);
    if (it == s_engine->sounds.end()) return;  // stopped after the mixer ended it
    AudioEngine::FinishCallback callback = std::move(it->second.callback);
    const std::string file = std::move(it->second.file);
    if (s_engine->musicId == id) s_engine->musicId = AudioEngine::INVALID_AUDIO_ID;
    s_engine->sounds.erase(it);
    if (callback) callback(id, file);
}

std::vector<int> dueHeadless() {
    std::vector<std::pair<double, int>> due;
    for (auto& [id, s] : s_engine->sounds)
        if (!s.loop && !s.paused && s_engine->time + kTimeSlack >= s.endTime) due.emplace_back(s.endTime, id);
    std::sort(due.begin(), due.end());
    std::vector<int> ids;
    ids.reserve(due.size());
    for (auto& d : due) ids.push_back(d.second);
    return ids;
}

// Once the device has let the old track go, the waiting one starts (paused if it was paused meanwhile).
void startWaitingMusic() {
    Engine& e = *s_engine;
    if (e.waitingMusic == AudioEngine::INVALID_AUDIO_ID || e.mixer.musicPlaying()) return;
    const int id = e.waitingMusic;
    e.waitingMusic = AudioEngine::INVALID_AUDIO_ID;
    auto it = e.sounds.find(id);
    if (it == e.sounds.end()) return;  // stopped while it waited
    const Sound& s = it->second;
    if (!e.mixer.fadeInMusic(id, s.file, s.loop, s.volume, e.waitingFade)) {
        if (e.musicId == id) e.musicId = AudioEngine::INVALID_AUDIO_ID;
        e.sounds.erase(it);
        return;
    }
    if (s.paused) e.mixer.pauseMusic(id, true);
}

void setPaused(int id, Sound& s, bool pause) {
    if (s.paused == pause) return;
    s.paused = pause;
    Engine& e = *s_engine;
    if (e.headless) {
        if (pause)
            s.pausedAt = e.time;
        else
            s.endTime += e.time - s.pausedAt;
    } else if (s.music) {
        e.mixer.pauseMusic(id, pause);
    } else {
        e.mixer.pauseChannel(s.channel, id, pause);
    }
}
}  // namespace

bool AudioEngine::init(bool headless) {
    end();
    s_engine = std::make_unique<Engine>();
    s_engine->headless = headless;
    return s_engine->mixer.open(headless);
}

void AudioEngine::initOpeningAside() {
    end();
    s_engine = std::make_unique<Engine>();
    Engine* e = s_engine.get();
    e->opening = std::async(std::launch::async, [e] {
        const bool open = e->mixer.open(false);
        // SDL keeps per-thread state (its error text) that only its own threads free when they end.
        SDL_TLSCleanup();
        return open;
    });
}

void AudioEngine::end() {
    settle();
    if (!s_engine) return;
    s_engine->sounds.clear();
    s_engine->mixer.close();
    s_engine.reset();
}

bool AudioEngine::isInitialized() {
    settle();
    return s_engine && s_engine->mixer.isOpen();
}
bool AudioEngine::isHeadless() { return s_engine && s_engine->headless; }
std::string AudioEngine::getDriverName() {
    settle();
    return s_engine ? s_engine->mixer.driverName() : std::string(); }
bool AudioEngine::isFallback() {
    settle();
    return s_engine && s_engine->mixer.fellBack(); }

int AudioEngine::play2d(const std::string& file, bool loop, float volume) {
    if (!isInitialized()) return INVALID_AUDIO_ID;
    Engine& e = *s_engine;
    Mix_Chunk* chunk = e.mixer.chunk(file);
    if (!chunk) return INVALID_AUDIO_ID;
    Sound sound;
    sound.file = file;
    sound.loop = loop;
    sound.volume = std::clamp(volume, 0.0f, 1.0f);
    if (e.headless) {
        sound.endTime = e.time + e.mixer.chunkSeconds(chunk);
    } else {
        sound.channel = e.mixer.playChunk(s_nextId, chunk, loop, volume);
        if (sound.channel < 0) return INVALID_AUDIO_ID;
    }
    return add(std::move(sound));
}

int AudioEngine::playMusic(const std::string& file, bool loop, float volume) {
    if (!isInitialized()) return INVALID_AUDIO_ID;
    Engine& e = *s_engine;
    if (e.musicId != INVALID_AUDIO_ID) stop(e.musicId);
    Sound sound;
    sound.file = file;
    sound.loop = loop;
    sound.music = true;
    sound.volume = std::clamp(volume, 0.0f, 1.0f);
    if (e.headless) {
        const double length = e.mixer.streamSeconds(file);
        if (length < 0) return INVALID_AUDIO_ID;
        sound.endTime = e.time + length;
    } else if (!e.mixer.playMusic(s_nextId, file, loop, volume)) {
        return INVALID_AUDIO_ID;
    }
    return add(std::move(sound));
}

void AudioEngine::fadeOutMusic(int id, double seconds) {
    Sound* s = find(id);
    if (!s || !s->music) return;
    // A paused track would never get to the end of its fade.
    if (s_engine->headless || s->paused || seconds <= 0) {
        stop(id);
        return;
    }
    if (s_engine->musicId == id) s_engine->musicId = INVALID_AUDIO_ID;
    s_engine->sounds.erase(id);
    if (!s_engine->mixer.fadeOutMusic(id, seconds)) s_engine->mixer.haltMusic(id);
}

int AudioEngine::fadeInMusic(const std::string& file, bool loop, float volume, double seconds) {
    if (!isInitialized()) return INVALID_AUDIO_ID;
    Engine& e = *s_engine;
    if (e.headless) return playMusic(file, loop, volume);
    if (e.musicId != INVALID_AUDIO_ID) stop(e.musicId);
    Sound sound;
    sound.file = file;
    sound.loop = loop;
    sound.music = true;
    sound.volume = std::clamp(volume, 0.0f, 1.0f);
    if (e.mixer.musicPlaying()) {
        if (!e.mixer.canOpenMusic(file)) return INVALID_AUDIO_ID;
        e.waitingMusic = s_nextId;
        e.waitingFade = seconds;
    } else if (!e.mixer.fadeInMusic(s_nextId, file, loop, sound.volume, seconds)) {
        return INVALID_AUDIO_ID;
    }
    return add(std::move(sound));
}

void AudioEngine::stop(int id) {
    Sound* s = find(id);
    if (!s) return;
    const bool music = s->music;
    const int channel = s->channel;
    // Forget the sound first: the halt below reports it as ended, and that report must find nothing.
    if (s_engine->musicId == id) s_engine->musicId = INVALID_AUDIO_ID;
    s_engine->sounds.erase(id);
    if (s_engine->headless) return;
    if (music)
        s_engine->mixer.haltMusic(id);
    else
        s_engine->mixer.haltChannel(channel, id);
}

void AudioEngine::stopAll() {
    settle();
    if (!s_engine) return;
    std::vector<int> ids = getPlayingIds();
    for (int id : ids) stop(id);
}

void AudioEngine::pause(int id) {
    if (Sound* s = find(id)) setPaused(id, *s, true);
}

void AudioEngine::resume(int id) {
    if (Sound* s = find(id)) setPaused(id, *s, false);
}

void AudioEngine::pauseAll() {
    settle();
    if (!s_engine) return;
    for (auto& [id, s] : s_engine->sounds) setPaused(id, s, true);
}

void AudioEngine::resumeAll() {
    settle();
    if (!s_engine) return;
    for (auto& [id, s] : s_engine->sounds) setPaused(id, s, false);
}

void AudioEngine::setFinishCallback(int id, FinishCallback callback) {
    if (Sound* s = find(id)) s->callback = std::move(callback);
}

void AudioEngine::setVolume(int id, float volume) {
    Sound* s = find(id);
    if (!s) return;
    s->volume = std::clamp(volume, 0.0f, 1.0f);
    if (s_engine->headless) return;
    if (s->music)
        s_engine->mixer.setMusicVolume(id, s->volume);
    else
        s_engine->mixer.setChannelVolume(s->channel, id, s->volume);
}

float AudioEngine::getVolume(int id) {
    const Sound* s = find(id);
    return s ? s->volume : -1.0f;
}

bool AudioEngine::preload(const std::string& file) {
    if (!isInitialized()) return false;
    Engine& e = *s_engine;
    if (e.mixer.hasChunk(file)) return true;
    if (!e.headless || !s_decodeOnFirstPlay) {
        // A track is streamed when it plays; decoded whole it would take 10 MB a minute of memory for
        // nothing. Should it ever play as an effect, it is decoded then.
        if (e.mixer.streamSeconds(file) > kLongestEffect) return true;
        return e.mixer.chunk(file);
    }
    if (FileUtils::getInstance()->fullPathForFilename(file).empty()) return false;
    e.preloadLater.insert(file);
    return true;
}

void AudioEngine::setDecodeOnFirstPlay(bool on) { s_decodeOnFirstPlay = on; }

bool AudioEngine::isDecoded(const std::string& file) {
    settle();
    return s_engine && s_engine->mixer.hasChunk(file);
}

void AudioEngine::uncache(const std::string& file) {
    settle();
    if (!s_engine) return;
    std::vector<int> ids;
    for (auto& [id, s] : s_engine->sounds)
        if (!s.music && s.file == file) ids.push_back(id);
    for (int id : ids) stop(id);
    s_engine->preloadLater.erase(file);
    s_engine->mixer.uncache(file);
}

void AudioEngine::uncacheAll() {
    settle();
    if (!s_engine) return;
    std::vector<int> ids;
    for (auto& [id, s] : s_engine->sounds)
        if (!s.music) ids.push_back(id);
    for (int id : ids) stop(id);
    s_engine->preloadLater.clear();
    s_engine->mixer.uncacheAll();
}

double AudioEngine::getDuration(const std::string& file) {
    if (!isInitialized()) return -1.0;
    Mixer& mixer = s_engine->mixer;
    // A cached effect knows its length; anything else is measured as a stream rather than decoded whole.
    // An effect preloaded for decoding later is decoded now, as it would have been at preload.
    if (mixer.hasChunk(file) || s_engine->preloadLater.count(file)) return mixer.chunkSeconds(mixer.chunk(file));
    return mixer.streamSeconds(file);
}

AudioEngine::AudioState AudioEngine::getState(int id) {
    const Sound* s = find(id);
    if (!s) return AudioState::Error;
    return s->paused ? AudioState::Paused : AudioState::Playing;
}

std::string AudioEngine::getFile(int id) {
    const Sound* s = find(id);
    return s ? s->file : std::string();
}

bool AudioEngine::isMusic(int id) {
    const Sound* s = find(id);
    return s && s->music;
}

std::vector<int> AudioEngine::getPlayingIds() {
    settle();
    std::vector<int> ids;
    if (!s_engine) return ids;
    for (auto& [id, s] : s_engine->sounds) ids.push_back(id);
    return ids;
}

void AudioEngine::update(double dt) {
    if (!s_engine) return;
    s_engine->time += dt;
    // Nothing can be playing before the device is open, and the frame need not wait for it.
    if (stillOpening()) return;
    settle();
    const std::vector<int> ended = s_engine->headless ? dueHeadless() : s_engine->mixer.takeFinished();
    for (int id : ended) {
        if (!s_engine) return;  // a callback ended the engine
        finish(id);
    }
    if (s_engine && !s_engine->headless) startWaitingMusic();
}

double AudioEngine::getTime() { return s_engine ? s_engine->time : 0.0; }

}  // namespace blib
