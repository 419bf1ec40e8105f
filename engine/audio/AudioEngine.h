#pragma once
#include <functional>
#include <string>
#include <vector>

namespace blib {

// Plays sound files by name (found through FileUtils) and hands out an id per playing sound. Effects are
// decoded whole and cached (preload); music is streamed, one track at a time, and shares the id space and
// the controls. All calls and all finish callbacks are on the main thread; update() delivers the
// callbacks once per frame.
//
// Headless, no device is opened for playing: the dummy driver only decodes, and a sound of length L
// started at engine time t finishes in the first update() whose engine time is >= t + L. The engine time
// is the sum of the dt passed to update(), so the frame loop should call update() with the frame's dt
// once per frame, before anything that may start a sound runs in that frame.
class AudioEngine final {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    enum class AudioState { Error = -1, Playing, Paused };
    // Runs only when the sound plays to its end, never when it is stopped or uncached.
    using FinishCallback = std::function<void(int id, const std::string& file)>;

    // A real device when one opens, the dummy driver when none does; headless never opens a real one.
    // false when not even the dummy driver opens: every play then fails.
    static bool init(bool headless);
    // init(false) with the device opened on a worker thread, so that a launch need not wait for it: the
    // first call that needs the device waits for the opening to end, and update() until then only counts
    // the time. Call it when no other thread starts or ends an SDL subsystem (SDL counts them unlocked).
    static void initOpeningAside();
    // Stops everything without callbacks and closes the device.
    static void end();
    static bool isInitialized();
    static bool isHeadless();
    // The SDL audio driver in use ("dummy", "pulseaudio", ...), and whether it stands in for a real
    // device that would not open.
    static std::string getDriverName();
    static bool isFallback();

    // INVALID_AUDIO_ID when the file is missing, does not decode or the engine is not initialised.
    static int play2d(const std::string& file, bool loop = false, float volume = 1.0f);
    // Streams the file; a music track still playing ends as if stopped.
    static int playMusic(const std::string& file, bool loop = true, float volume = 1.0f);

    // Music that changes without a cut. fadeOutMusic forgets the track at once, as stop() does (no
    // callback), while the device lets it die away over `seconds`; a paused track stops at once.
    static void fadeOutMusic(int id, double seconds);
    // As playMusic, rising from silence over `seconds`. While a track is still dying away the new one
    // waits for it (its id is valid from the start) and begins in the first update() after. Headless,
    // where nothing is heard, it is playMusic.
    static int fadeInMusic(const std::string& file, bool loop, float volume, double seconds);

    static void stop(int id);
    static void stopAll();
    static void pause(int id);
    static void pauseAll();
    static void resume(int id);
    static void resumeAll();
    static void setFinishCallback(int id, FinishCallback callback);
    // 0 to 1 (clamped), for a sound already playing; the music and each effect have their own.
    static void setVolume(int id, float volume);
    // -1 for an id that is not playing.
    static float getVolume(int id);

    // Decodes an effect ahead of its first play; false when it cannot be decoded. A file longer than an
    // effect (20 s) is only checked: music is streamed, and decoded whole it would fill memory.
    static bool preload(const std::string& file);
    // Whether the file's samples are held decoded in memory.
    static bool isDecoded(const std::string& file);
    // Headless runs that play thousands of levels and listen to none (the bot simulator): preload only
    // finds the file (false when it is missing), and the effect is decoded at its first play or length
    // query. Kept over init() and end(); a device engine always decodes at preload.
    static void setDecodeOnFirstPlay(bool on);
    // Stops the effects playing the file, then frees it.
    static void uncache(const std::string& file);
    static void uncacheAll();

    // Seconds, from the decoded data; -1 when the file does not decode.
    static double getDuration(const std::string& file);
    static AudioState getState(int id);
    // "" for an id that is not playing.
    static std::string getFile(int id);
    static bool isMusic(int id);
    // Playing and paused ids, oldest first.
    static std::vector<int> getPlayingIds();

    static void update(double dt);
    // Seconds of update() since init().
    static double getTime();
};

}  // namespace blib
