#pragma once
#include <SDL2/SDL_mixer.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace blib {

// The SDL_mixer side of the audio engine (private to engine/audio): the device, the decoded chunks, the
// music stream and the hand-over of finish reports from the audio thread. Ids are the engine's; the mixer
// only remembers which id holds which channel (and the music) so that a report names the right sound.
class Mixer final {
public:
    Mixer() = default;
    ~Mixer() { close(); }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // headless: the dummy driver only, which decodes but is never played through. Otherwise SDL's own
    // choice of driver, and the dummy driver when that cannot be opened (no sound device).
    bool open(bool headless);
    void close();
    bool isOpen() const { return m_open; }
    const std::string& driverName() const { return m_driver; }
    bool fellBack() const { return m_fellBack; }

    // The decoded file, cached; null when it is not found or does not decode.
    Mix_Chunk* chunk(const std::string& file);
    bool hasChunk(const std::string& file) const { return m_chunks.count(file) != 0; }
    double chunkSeconds(const Mix_Chunk* chunk) const;
    // The length of the file as a stream, without decoding all of it; < 0 when it does not open.
    double streamSeconds(const std::string& file);
    void uncache(const std::string& file);
    void uncacheAll();

    // Device playback. playChunk gives the channel, or -1.
    int playChunk(int id, Mix_Chunk* chunk, bool loop, float volume);
    void haltChannel(int channel, int id);
    void pauseChannel(int channel, int id, bool pause);
    bool playMusic(int id, const std::string& file, bool loop, float volume);
    void haltMusic(int id);
    void pauseMusic(int id, bool pause);
    // The faded music: fadeInMusic is playMusic rising from silence; fadeOutMusic is false when id is not
    // the music playing. musicPlaying stays true while a fade-out runs.
    bool fadeInMusic(int id, const std::string& file, bool loop, float volume, double seconds);
    bool fadeOutMusic(int id, double seconds);
    bool musicPlaying() const;
    bool canOpenMusic(const std::string& file) const;
    void setChannelVolume(int channel, int id, float volume);
    void setMusicVolume(int id, float volume);

    // Ids whose sound the mixer has ended (played out or halted) since the last call.
    std::vector<int> takeFinished();

private:
    static void SDLCALL onChannelFinished(int channel);
    static void SDLCALL onMusicFinished();
    bool openWith(const char* driver);
    int reserveChannel(int id);
    bool ownsChannel(int channel, int id);
    void freeMusic();

    bool m_open = false;
    bool m_fellBack = false;
    std::string m_driver;
    int m_frequency = 0;
    int m_outChannels = 0;
    int m_bytesPerSample = 0;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::unordered_map<std::string, double> m_streamSeconds;
    Mix_Music* m_music = nullptr;

    // Shared with the audio thread, always under m_lock. Never call Mix_* while holding it: the mixer
    // runs its callbacks with its own lock held, and they take m_lock.
    std::mutex m_lock;
    std::vector<int> m_channelIds;  // engine id playing on each channel, -1 when the channel is free
    int m_musicId = -1;
    std::vector<int> m_finished;
};

}  // namespace blib
