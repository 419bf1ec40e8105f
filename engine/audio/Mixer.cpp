#include "engine/audio/Mixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/platform/FileUtils.h"

namespace blib {

namespace {
// The mixer's callbacks are plain functions; there is one mixer device per process.
Mixer* s_open = nullptr;

// What headless mixers decoded and measured, kept over their closing. A key names the file's full path,
// size and modification time and the output format, so a file rewritten or found elsewhere, or a
// device of another format, is decoded again.
struct KeptChunks {
    std::unordered_map<std::string, Mix_Chunk*> chunks;
    ~KeptChunks() {
        for (auto& [key, c] : chunks) Mix_FreeChunk(c);
    }
};
std::unordered_map<std::string, Mix_Chunk*>& keptChunks() {
    static KeptChunks kept;
    return kept.chunks;
}
std::unordered_map<std::string, double>& keptStreamSeconds() {
    static std::unordered_map<std::string, double> kept;
    return kept;
}

std::string keptKey(const std::string& file, int frequency, int channels, int bytesPerSample) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) return {};
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    const auto stamp = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
    if (ec) return {};
    return path + '\n' + std::to_string(size) + ' ' + std::to_string(stamp) + ' ' + std::to_string(frequency) +
           ' ' + std::to_string(channels) + ' ' + std::to_string(bytesPerSample);
}

// A headless device (the dummy driver) stays open from one mixer to the next. Closing one waits for its
// thread to wake from a buffer's sleep, up to 46 ms, which a simulator that opens a mixer per level would
// pay every level in wall time. The device goes at the process's end or before a real one opens.
struct KeptDevice {
    bool open = false;
    void close() {
        if (!open) return;
        open = false;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    ~KeptDevice() { close(); }
};
KeptDevice s_keptDevice;

constexpr int kFrequency = 44100;
constexpr int kChunkBytes = 1024;
constexpr int kFirstChannels = 16;
}  // namespace

bool Mixer::open(bool headless) {
    if (m_open) return true;
    m_headless = headless;
    if (headless) return openWith("dummy");
    if (openWith(nullptr)) return true;
    // Said once, since the game goes on without a sound and a player would otherwise not know why.
    std::fprintf(stderr, "blib: no sound device opened (%s); playing silently\n", SDL_GetError());
    if (!openWith("dummy")) return false;
    m_fellBack = true;
    return true;
}

bool Mixer::openWith(const char* driver) {
    // Only an override beats SDL_AUDIODRIVER from the environment; it is reset at once so that it does
    // not outlive this attempt.
    if (!m_headless) s_keptDevice.close();
    if (!s_keptDevice.open) {
        if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        const bool sdlUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!sdlUp) return false;
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkBytes) != 0) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    Uint16 format = 0;
    Mix_QuerySpec(&m_frequency, &format, &m_outChannels);
    m_bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    const char* name = SDL_GetCurrentAudioDriver();
    m_driver = name ? name : "";
    Mix_AllocateChannels(kFirstChannels);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_channelIds.assign(kFirstChannels, -1);
        m_musicId = -1;
        m_finished.clear();
    }
    s_open = this;
    Mix_ChannelFinished(&Mixer::onChannelFinished);
    Mix_HookMusicFinished(&Mixer::onMusicFinished);
    m_open = true;
    return true;
}

void Mixer::close() {
    if (!m_open) return;
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_HaltChannel(-1);
    freeMusic();
    if (m_headless) keepDecoded();
    uncacheAll();
    m_streamSeconds.clear();
    if (m_headless) {
        s_keptDevice.open = true;
    } else {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s_open = nullptr;
    m_open = false;
    m_fellBack = false;
    m_driver.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    m_channelIds.clear();
    m_musicId = -1;
    m_finished.clear();
}

Mix_Chunk* Mixer::chunk(const std::string& file) {
    if (!m_open) return nullptr;
    if (auto it = m_chunks.find(file); it != m_chunks.end()) return it->second;
    std::string key;
    if (Mix_Chunk* kept = takeKept(file, key)) {
        m_chunks.emplace(file, kept);
        m_keptKeys[file] = key;
        return kept;
    }
    const Bytes data = FileUtils::getInstance()->getDataFromFile(file);
    if (data.empty()) return nullptr;
    // The chunk keeps its own converted copy of the samples, so the bytes may go when this returns.
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1);
    if (!c) return nullptr;
    m_chunks.emplace(file, c);
    if (!key.empty()) m_keptKeys[file] = key;
    return c;
}

double Mixer::chunkSeconds(const Mix_Chunk* c) const {
    const int frameBytes = m_bytesPerSample * m_outChannels;
    if (!c || frameBytes == 0 || m_frequency == 0) return -1.0;
    return static_cast<double>(c->alen / frameBytes) / m_frequency;
}

double Mixer::streamSeconds(const std::string& file) {
    if (!m_open) return -1.0;
    if (auto it = m_streamSeconds.find(file); it != m_streamSeconds.end()) return it->second;
    std::string key;
    if (double kept = 0; keptSeconds(file, kept, key)) {
        m_streamSeconds.emplace(file, kept);
        return kept;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) return -1.0;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) return -1.0;
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    if (seconds < 0) return -1.0;
    m_streamSeconds.emplace(file, seconds);
    if (!key.empty()) keptStreamSeconds()[key] = seconds;
    return seconds;
}

void Mixer::uncache(const std::string& file) {
    m_streamSeconds.erase(file);
    auto it = m_chunks.find(file);
    if (it == m_chunks.end()) return;
    // Freeing a chunk halts every channel still playing it.
    Mix_FreeChunk(it->second);
    m_chunks.erase(it);
    m_keptKeys.erase(file);
}

void Mixer::uncacheAll() {
    for (auto& [file, c] : m_chunks) Mix_FreeChunk(c);
    m_chunks.clear();
    m_keptKeys.clear();
    m_streamSeconds.clear();
}

int Mixer::reserveChannel(int id) {
    int size = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = std::find(m_channelIds.begin(), m_channelIds.end(), -1);
        if (it != m_channelIds.end()) {
            *it = id;
            return static_cast<int>(it - m_channelIds.begin());
        }
        size = static_cast<int>(m_channelIds.size());
    }
    // Every channel is busy: double them. New channels are idle, so the audio thread cannot report them
    // before the table knows them.
    if (Mix_AllocateChannels(size * 2) != size * 2) return -1;
    std::lock_guard<std::mutex> guard(m_lock);
    m_channelIds.resize(size * 2, -1);
    m_channelIds[size] = id;
    return size;
}

bool Mixer::ownsChannel(int channel, int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return channel >= 0 && channel < static_cast<int>(m_channelIds.size()) && m_channelIds[channel] == id;
}

int Mixer::playChunk(int id, Mix_Chunk* c, bool loop, float volume) {
    if (!m_open || !c) return -1;
    // The channel is ours before it starts, so that a very short sound cannot end unnamed.
    const int channel = reserveChannel(id);
    if (channel < 0) return -1;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(channel, c, loop ? -1 : 0) != channel) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_channelIds[channel] == id) m_channelIds[channel] = -1;
        return -1;
    }
    return channel;
}

// The channel may have ended and been given to a newer sound since: touch it only while it is still id's.
// Between the check and the call only the audio thread can change it, and only by freeing it.
void Mixer::haltChannel(int channel, int id) {
    if (ownsChannel(channel, id)) Mix_HaltChannel(channel);
}

void Mixer::pauseChannel(int channel, int id, bool pause) {
    if (!ownsChannel(channel, id)) return;
    if (pause)
        Mix_Pause(channel);
    else
        Mix_Resume(channel);
}

void Mixer::freeMusic() {
    if (!m_music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
}

bool Mixer::playMusic(int id, const std::string& file, bool loop, float volume) {
    // SDL_mixer's plain play is a fade-in over no time.
    return fadeInMusic(id, file, loop, volume, 0);
}

void Mixer::haltMusic(int id) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_musicId != id) return;
    }
    Mix_HaltMusic();
}

void Mixer::pauseMusic(int id, bool pause) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_musicId != id) return;
    }
    if (pause)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

bool Mixer::fadeInMusic(int id, const std::string& file, bool loop, float volume, double seconds) {
    if (!m_open) return false;
    // One stream at a time: the one before ends here, reported under its own id.
    freeMusic();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) return false;
    m_music = Mix_LoadMUS(path.c_str());
    if (!m_music) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_musicId = id;
    }
    Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_FadeInMusic(m_music, loop ? -1 : 0, static_cast<int>(seconds * 1000)) != 0) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_musicId = -1;
        }
        Mix_FreeMusic(m_music);
        m_music = nullptr;
        return false;
    }
    return true;
}

bool Mixer::fadeOutMusic(int id, double seconds) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_musicId != id) return false;
    }
    return Mix_FadeOutMusic(static_cast<int>(seconds * 1000)) == 1;
}

bool Mixer::musicPlaying() const { return m_open && Mix_PlayingMusic() != 0; }

bool Mixer::canOpenMusic(const std::string& file) const {
    return m_open && !FileUtils::getInstance()->fullPathForFilename(file).empty();
}

void Mixer::setChannelVolume(int channel, int id, float volume) {
    if (ownsChannel(channel, id)) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void Mixer::setMusicVolume(int id, float volume) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_musicId != id) return;
    }
    Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

std::vector<int> Mixer::takeFinished() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int> out;
    out.swap(m_finished);
    return out;
}

// Audio thread (or inside a Mix_Halt* call): record and return, no Mix_* calls.
void SDLCALL Mixer::onChannelFinished(int channel) {
    Mixer* self = s_open;
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->m_lock);
    if (channel < 0 || channel >= static_cast<int>(self->m_channelIds.size())) return;
    int& id = self->m_channelIds[channel];
    if (id < 0) return;
    self->m_finished.push_back(id);
    id = -1;
}

void SDLCALL Mixer::onMusicFinished() {
    Mixer* self = s_open;
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->m_lock);
    if (self->m_musicId < 0) return;
    self->m_finished.push_back(self->m_musicId);
    self->m_musicId = -1;
}

// Only a headless mixer keeps sounds: its device never plays them, so nothing but their bytes is held.
Mix_Chunk* Mixer::takeKept(const std::string& file, std::string& key) {
    if (!m_headless) return nullptr;
    key = keptKey(file, m_frequency, m_outChannels, m_bytesPerSample);
    auto it = key.empty() ? keptChunks().end() : keptChunks().find(key);
    if (it == keptChunks().end()) return nullptr;
    Mix_Chunk* c = it->second;
    keptChunks().erase(it);
    return c;
}

void Mixer::keepDecoded() {
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        auto key = m_keptKeys.find(it->first);
        if (key == m_keptKeys.end() || keptChunks().count(key->second)) {
            ++it;
            continue;
        }
        keptChunks().emplace(key->second, it->second);
        it = m_chunks.erase(it);
    }
}

bool Mixer::keptSeconds(const std::string& file, double& seconds, std::string& key) const {
    if (!m_headless) return false;
    key = keptKey(file, m_frequency, m_outChannels, m_bytesPerSample);
    auto it = key.empty() ? keptStreamSeconds().end() : keptStreamSeconds().find(key);
    if (it == keptStreamSeconds().end()) return false;
    seconds = it->second;
    return true;
}

}  // namespace blib
