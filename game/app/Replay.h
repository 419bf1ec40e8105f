#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/progress/SaveArchive.h"

// A level's replay: what it takes to play a level again exactly as it was played. Recorded in every
// ordinary run (replays/stage-N.replay in the data folder, the last play of each stage), played back by
// `blib --replay FILE` on the virtual clock.
//
// A recording starts when the level's board starts to be built (Stage::create) and holds: the random
// sources' state then, the save as it was then (items, switches), the device clock, the frame size, the
// length of every frame since, and every touch and key with the frame it came before. It ends on the first
// frame on which the level is won or lost, with a digest of the level's dump (the dump's `battle` object)
// at that frame. The playback enters the stage the way `--level` does, puts the random state back when its
// board starts to be built, gives every frame its recorded length and every input on its frame, and at the
// end frame compares the digests.
class Replay final {
public:
    static constexpr const char* kFormat = "blib-replay";
    static constexpr int kVersion = 1;
    static constexpr const char* kFolder = "replays";

    struct Input {
        uint64_t frame = 0;  // frames after the one the board began in
        char kind = 0;       // touch: 'b' began, 'm' moved, 'e' ended, 'c' cancelled; key: 'd' down, 'u' up
        int id = 0;          // the touch id, or the key code
        float x = 0, y = 0;  // design units
    };
    struct File {
        unsigned stage = 0;
        std::string random;  // Random::state()
        double clock = 0;
        float frameWidth = 0, frameHeight = 0;
        std::vector<SaveArchive::Record> save;
        std::vector<bool> entryItems;  // the items chosen on the stage-entry dialog, applied as the level starts
        std::vector<double> frames;  // frames[k]: seconds of the (k + 1)-th frame after the board began
        std::vector<Input> inputs;   // by frame
        uint64_t endFrame = 0;
        std::string endDigest;  // XXH32 of the `battle` dump at the end frame, 8 hex digits
    };

    static std::string write(const File& file);
    static bool read(const std::string& text, File& out, std::string& error);
    static bool load(const std::string& path, File& out, std::string& error);

    // Recording: listens to every touch and key; writes into `dataDir`/replays.
    static void startRecording(const std::string& dataDir);
    // Playback of `file`; the run ends at its end frame (unless `keepRunning`: a script beside it ends the
    // run), with exitCode() 0 when the digests match there.
    static void startPlayback(const File& file, bool keepRunning);
    static void stop();

    // Called by Stage::create, from the frame it is built in.
    static void onStageCreated(unsigned stage);
    // The level took these items from the stage-entry dialog: kept in the recording.
    static void noteEntryItems(const std::vector<bool>& chosen);
    // During a playback's level: true, with the items the recorded run chose (a level entered by --level
    // has no dialog to ask).
    static bool entryItemsForPlayback(std::vector<bool>& out);
    // Called before every frame, after the platform's events and the script's.
    static void beforeFrame();
    static bool playbackFinished();
    static int exitCode();

    // The digest of the `battle` dump now; empty outside a level.
    static std::string battleDigest(std::string* state = nullptr);
};
