#pragma once
#include <string>
#include <vector>

struct cJSON;

// The game's one place for sound: one music track at a time, short effects (at most four at once, a
// request beyond that is dropped), and the player's music and sound switches. Main thread only.
class Audio final {
public:
    static Audio* create_instance();
    static Audio* getInstance();
    static void destory_instance();

    // Fades out the track before (if any), remembers `file` even while music is off, and plays it when on,
    // fading in once the one before has died away.
    void playMusic(const std::string& file, bool loop);
    // Fades the track out; the id stays stored after a stop.
    void stopMusic();
    void pauseMusic();
    void resumeMusic();

    void playSound(const std::string& file);
    void stopSound();

    // On again replays the last music asked for, looping.
    void setMusicOnOff(bool on);
    // Off stops every effect.
    void setSoundOnOff(bool on);
    bool isMusicOn() const { return m_musicOn; }
    bool isSoundOn() const { return m_soundOn; }
    // The switches from the stored "Music" and "Sound" values (anything but 0 is on).
    void applySwitches(unsigned music, unsigned sound);
    // The switches and the volumes from the player data.
    void applyStoredSwitches();

    // Percent, 0 to 100 (larger values count as 100): the music's level applies to the track playing at
    // once, the effects' level to effects started from now on.
    void setMusicVolume(unsigned percent);
    void setSoundVolume(unsigned percent);
    unsigned getMusicVolume() const { return m_musicVolume; }
    unsigned getSoundVolume() const { return m_soundVolume; }

    void cache(const std::string& file);

    // The burst of a cleared group for the combo it raised: from the second combo on "s_blow_3.mp3" and
    // "s_blow_n.mp3" climb a major scale ("s_blow_3_2.mp3" ... "s_blow_3_8.mp3", an octave up at the
    // eighth and above). Every other file comes back unchanged.
    static std::string comboSound(const std::string& file, int combo);
    static constexpr int kComboSteps = 8;

    const std::string& getMusicFile() const { return m_musicFile; }
    int getMusicId() const { return m_musicId; }
    const std::vector<int>& getSoundIds() const { return m_soundIds; }

    // The dump's `audio` object: `music` (the music file asked for, or null), `music_on`, `sound_on`,
    // `playing` (the files of the effects playing, oldest first), and `music_playing`, `sound_ref`,
    // `music_volume`, `sound_volume` (percent).
    cJSON* dumpJson() const;

    // Effects playing now; never below 0.
    static int s_soundRef;

private:
    Audio() = default;

    std::string m_musicFile;
    int m_musicId = -1;
    std::vector<int> m_soundIds;  // started since the last stopSound, finished ones included
    bool m_musicOn = true;
    bool m_soundOn = true;
    unsigned m_musicVolume = 100;
    unsigned m_soundVolume = 100;

    static Audio* s_instance;
};
