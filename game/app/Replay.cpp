/*
 * Records the play of a stage into a text file and plays such a file back, comparing digests to
 * see whether both ended alike. One static State drives it: startRecording() or startPlayback()
 * sets the mode, onStageCreated() fixes frame zero, and beforeFrame() then runs recordFrame() or
 * playFrame() until the level ends. Frame numbers are offsets from State::start, so both sides
 * have to count them alike. write() and read() are the two halves of one line format, and a change
 * to either needs the other.
 */
#include "game/app/Replay.h"

#include <cjson/cJSON.h>
#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/Base64.h"
#include "engine/platform/Clock.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Random.h"
#include "game/app/Dump.h"

namespace {
namespace fs = std::filesystem;
enum class Mode { Off, Recording, Playback };

// Lower than every listener of the game, so that it hears each input before anyone can stop it.
constexpr int kListenerPriority = -100000;

struct State {
    Mode mode = Mode::Off;
    std::string folder;
    bool inLevel = false;       // a board has begun and the level has not ended
    bool seenBattle = false;    // the level's dump has been there since
    uint64_t start = 0;         // the frame the board began in
    Replay::File file;          // being recorded, or played back
    // Index of the first input not yet sent. The inputs are in frame order, so it only moves
    // forward.
    size_t nextInput = 0;       // playback
    bool finished = false;
    bool keepRunning = false;   // playback: a script ends the run, not the end frame
    // Stays 1 until the digests match at the end frame, so a playback that never gets there counts
    // as failed.
    int exitCode = 1;
    blib::RefPtr<blib::EventListenerTouchOneByOne> touches;
    blib::RefPtr<blib::EventListenerKeyboard> keys;
};
State& state() {
    static State s;
    return s;
}

blib::Director* director() { return blib::Director::getInstance(); }

// %a writes the exact binary value, 0.5 as 0x1p-1, and strtod() reads the same value back. Rounded
// decimals could change a frame length or a position slightly and send the playback another way.
std::string hexFloat(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// The offset is that of the beforeFrame() call that follows the input. With start at 500, a touch
// heard when the total is 530 is kept as frame 30, and playFrame() sends it at offset 30. Keys
// carry no position and are kept at (0, 0).
void note(char kind, int id, blib::Vec2 at) {
    State& s = state();
    if (s.mode != Mode::Recording || !s.inLevel) return;
    s.file.inputs.push_back({director()->getTotalFrames() - s.start, kind, id, at.x, at.y});
}

// State holds on to both listeners so that stop() can take them off the dispatcher again.
void listen() {
    State& s = state();
    auto* events = director()->getEventDispatcher();
    s.touches = blib::EventListenerTouchOneByOne::create();
    s.touches->onTouchBegan = [](blib::Touch* t, void*) {
        note('b', t->getId(), t->getLocation());
        return true;
    };
    s.touches->onTouchMoved = [](blib::Touch* t, void*) { note('m', t->getId(), t->getLocation()); };
    s.touches->onTouchEnded = [](blib::Touch* t, void*) { note('e', t->getId(), t->getLocation()); };
    s.touches->onTouchCancelled = [](blib::Touch* t, void*) { note('c', t->getId(), t->getLocation()); };
    events->addEventListenerWithFixedPriority(s.touches.get(), kListenerPriority);
    s.keys = blib::EventListenerKeyboard::create();
    s.keys->onKeyPressed = [](blib::KeyCode k, void*) { note('d', static_cast<int>(k), {}); };
    s.keys->onKeyReleased = [](blib::KeyCode k, void*) { note('u', static_cast<int>(k), {}); };
    events->addEventListenerWithFixedPriority(s.keys.get(), kListenerPriority);
}

std::vector<SaveArchive::Record> saveNow() {
    std::vector<SaveArchive::Record> rows;
    blib::KeyValueStore* store = blib::KeyValueStore::getInstance();
    for (const std::string& name : store->names()) {
        rows.push_back({name, {}});
        store->get(name, rows.back().value);
    }
    return rows;
}

void writeRecording() {
    State& s = state();
    std::error_code ec;
    const fs::path folder = fs::path(s.folder) / Replay::kFolder;
    fs::create_directories(folder, ec);
    const fs::path path = folder / ("stage-" + std::to_string(s.file.stage) + ".replay");
    const std::string partial = path.string() + ".partial";
    {
        // The block closes the stream before the rename. Writing beside the target means that a
        // write found to have failed leaves the stage's previous replay as it was.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << Replay::write(s.file);
        if (!out) {
            std::fprintf(stderr, "blib: the replay %s could not be written\n", path.c_str());
            return;
        }
    }
    fs::rename(partial, path, ec);
    if (ec) std::fprintf(stderr, "blib: the replay %s could not be written: %s\n", path.c_str(), ec.message().c_str());
}

// The level is over once it is won or lost and its result page (tag 15 or 16) is open: the bonus phase
// and the score are in by then.
bool ended(const std::string& battleState) {
    // The pages dump is built only once the battle is decided, which spares that work on the other
    // frames.
    if (battleState != "WON" && battleState != "LOST") return false;
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> pages(Dump::buildKey("pages"), cJSON_Delete);
    // cJSON's lookup and its array loop both accept null, so a missing dump or a missing list just
    // counts as no result page.
    const cJSON* open = cJSON_GetObjectItemCaseSensitive(pages.get(), "open");
    const cJSON* tag = nullptr;
    cJSON_ArrayForEach(tag, open) if (cJSON_IsNumber(tag) && (tag->valueint == 15 || tag->valueint == 16)) return true;
    return false;
}

void recordFrame() {
    State& s = state();
    // At offset 1 the frame just run is the one the board began in, and its length is not kept.
    // Offset 2 adds frames[0], so a recording that ends at frame 600 holds 599 lengths.
    const uint64_t offset = director()->getTotalFrames() - s.start;
    // The frame before this one has run: its length is known now.
    if (offset >= 2) s.file.frames.push_back(director()->getLastDelta());
    std::string battleState;
    const std::string digest = Replay::battleDigest(&battleState);
    // No digest before the level's dump has first appeared only means that the level is still
    // starting, so the recording goes on. Once it has appeared, no digest means the level was
    // left, and nothing is written.
    if (digest.empty()) {
        // Left before its end (quit, or a replay from the pause page begins another board).
        if (s.seenBattle) s.inLevel = false;
        return;
    }
    s.seenBattle = true;
    if (!ended(battleState)) return;
    s.file.endFrame = offset;
    s.file.endDigest = digest;
    s.inLevel = false;
    writeRecording();
}

void playFrame() {
    State& s = state();
    const uint64_t offset = director()->getTotalFrames() - s.start;
    // Sets the length of the frame about to run: offset 1 takes frames[0], which recordFrame()
    // stored one frame later, at offset 2. At the end frame a recorded list is used up and the
    // interval stays as it was.
    if (offset >= 1 && offset - 1 < s.file.frames.size()) director()->setAnimationInterval(s.file.frames[offset - 1]);
    auto* events = director()->getEventDispatcher();
    // Sends everything that is due, in recorded order. Several inputs can share a frame, and <=
    // also picks up one whose frame has already passed.
    while (s.nextInput < s.file.inputs.size() && s.file.inputs[s.nextInput].frame <= offset) {
        const Replay::Input& in = s.file.inputs[s.nextInput++];
        const blib::Vec2 at(in.x, in.y);
        switch (in.kind) {
            case 'b': events->dispatchTouchBegan(in.id, at); break;
            case 'm': events->dispatchTouchMoved(in.id, at); break;
            case 'e': events->dispatchTouchEnded(in.id, at); break;
            case 'c': events->dispatchTouchCancelled(in.id); break;
            case 'd': events->dispatchKey(static_cast<blib::KeyCode>(in.id), true); break;
            case 'u': events->dispatchKey(static_cast<blib::KeyCode>(in.id), false); break;
        }
    }
    // The check comes after this frame's inputs have gone out. The recording has the same order,
    // since the platform's events come before beforeFrame(); a digest taken earlier would miss
    // their effect.
    if (offset < s.file.endFrame) return;
    const std::string digest = Replay::battleDigest();
    s.finished = true;
    s.inLevel = false;
    s.exitCode = digest == s.file.endDigest ? 0 : 1;
    // A script beside the replay ends the run itself.
    if (!s.keepRunning) director()->end();
    if (s.exitCode == 0)
        std::fprintf(stdout, "blib: the replay of stage %u ended as recorded, frame %llu, digest %s\n", s.file.stage,
                    static_cast<unsigned long long>(offset), digest.c_str());
    else
        std::fprintf(stderr, "blib: the replay of stage %u went another way: at frame %llu its digest is %s, not %s\n",
                     s.file.stage, static_cast<unsigned long long>(offset), digest.empty() ? "(no level)" : digest.c_str(),
                     s.file.endDigest.c_str());
}
}  // namespace

// Hashes the printed JSON, so the digest depends on the order of the keys and on how numbers are
// printed as well as on the values. A field added to the battle dump changes it, and earlier
// recordings then no longer match. With no battle object the result is empty and battleState is
// left untouched.
std::string Replay::battleDigest(std::string* battleState) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> battle(Dump::buildKey("battle"), cJSON_Delete);
    if (!cJSON_IsObject(battle.get())) return {};
    if (battleState) {
        const cJSON* st = cJSON_GetObjectItemCaseSensitive(battle.get(), "state");
        *battleState = cJSON_IsString(st) ? st->valuestring : "";
    }
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(battle.get()), cJSON_free);
    // Eight digits and the terminator. %08x pads with zeros, so 0x1a2b becomes 00001a2b, and
    // read() insists on that length of 8.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", XXH32(text.get(), std::strlen(text.get()), 0));
    return hex;
}

void Replay::startRecording(const std::string& dataDir) {
    State& s = state();
    // The reset has to come before listen(), as it would drop the listeners that listen() stores.
    s = State();
    s.mode = Mode::Recording;
    s.folder = dataDir;
    listen();
}

void Replay::startPlayback(const File& file, bool keepRunning) {
    State& s = state();
    s = State();
    s.mode = Mode::Playback;
    s.file = file;
    s.keepRunning = keepRunning;
}

void Replay::stop() {
    State& s = state();
    auto* events = director()->getEventDispatcher();
    // The listeners come off the dispatcher before the reset, which clears the references needed
    // to remove them. A playback has none, hence the tests.
    if (s.touches) events->removeEventListener(s.touches.get());
    if (s.keys) events->removeEventListener(s.keys.get());
    s = State();
}

// Playback restores only the random state and the clock here; the file's save, stage and frame
// size are not applied. Recording discards whatever an unfinished level left in the file and takes
// its snapshots at once, before play can change the save or the random state.
void Replay::onStageCreated(unsigned stage) {
    State& s = state();
    if (s.mode == Mode::Off) return;
    s.start = director()->getTotalFrames();
    s.inLevel = true;
    s.seenBattle = false;
    if (s.mode == Mode::Playback) {
        if (!blib::Random::setState(s.file.random))
            std::fprintf(stderr, "blib: the replay's random state is damaged; it will go another way\n");
        blib::Clock::setDeviceTime(s.file.clock);
        return;
    }
    s.file = File();
    s.file.stage = stage;
    s.file.random = blib::Random::state();
    s.file.clock = blib::Clock::deviceTime();
    const blib::Size frame = director()->getFrameSize();
    s.file.frameWidth = frame.width;
    s.file.frameHeight = frame.height;
    s.file.save = saveNow();
}

void Replay::noteEntryItems(const std::vector<bool>& chosen) {
    State& s = state();
    if (s.mode == Mode::Recording && s.inLevel) s.file.entryItems = chosen;
}

bool Replay::entryItemsForPlayback(std::vector<bool>& out) {
    const State& s = state();
    if (s.mode != Mode::Playback || !s.inLevel) return false;
    // A file without items leaves `out` as the caller filled it, yet the result is still true.
    if (!s.file.entryItems.empty()) out = s.file.entryItems;
    return true;
}

void Replay::beforeFrame() {
    State& s = state();
    if (!s.inLevel) return;
    if (s.mode == Mode::Recording) recordFrame();
    else if (s.mode == Mode::Playback) playFrame();
}

bool Replay::playbackFinished() { return state().finished; }
int Replay::exitCode() { return state().exitCode; }

std::string Replay::write(const File& f) {
    std::ostringstream out;
    out << kFormat << ' ' << kVersion << '\n';
    out << "stage " << f.stage << '\n';
    out << "clock " << hexFloat(f.clock) << '\n';
    out << "frame " << hexFloat(f.frameWidth) << ' ' << hexFloat(f.frameHeight) << '\n';
    out << "random " << f.random << '\n';
    const std::string save = SaveArchive::write(f.save);
    out << "save " << blib::Base64::encode(save) << '\n';
    // The line is left out when no items were noted, and read() then leaves the list empty.
    if (!f.entryItems.empty()) {
        out << "items";
        for (bool chosen : f.entryItems) out << ' ' << (chosen ? 1 : 0);
        out << '\n';
    }
    // Frame lengths, run-length coded: a headless run's are all 1/60 s.
    for (size_t i = 0; i < f.frames.size();) {
        // Lengths a, a, a, b come out as "dt 3 a" and "dt 1 b". Only equal values are joined, so
        // the coding loses nothing.
        size_t n = 1;
        while (i + n < f.frames.size() && f.frames[i + n] == f.frames[i]) ++n;
        out << "dt " << n << ' ' << hexFloat(f.frames[i]) << '\n';
        i += n;
    }
    // A float widens to double without loss, so strtof() gets the same coordinate back from the
    // text.
    for (const Input& in : f.inputs)
        out << "in " << in.frame << ' ' << in.kind << ' ' << in.id << ' ' << hexFloat(in.x) << ' ' << hexFloat(in.y) << '\n';
    out << "end " << f.endFrame << ' ' << f.endDigest << '\n';
    return out.str();
}

namespace {

// Each reader takes the rest of its line and returns what is wrong with it, or nothing; a value that
// is not there at all is the caller's to find (the stream fails).
std::string readSave(std::istringstream& words, Replay::File& f) {
    std::string text;
    words >> text;
    blib::Bytes bytes;
    std::string why;
    // `why` stays empty when the Base64 itself is bad, and the message then carries no detail.
    if (!blib::Base64::decode(text, bytes) || !SaveArchive::read(std::string(bytes.begin(), bytes.end()), f.save, why))
        return "the save in it is damaged" + (why.empty() ? "" : ": " + why);
    return {};
}

std::string readItems(std::istringstream& words, Replay::File& f) {
    f.entryItems.clear();
    int chosen = 0;
    while (words >> chosen) {
        if ((chosen != 0 && chosen != 1) || f.entryItems.size() >= 16) return "an entry item of no kind";
        f.entryItems.push_back(chosen == 1);
    }
    // The loop ends on a failed read, which is normal at the end of the line; anywhere else a word
    // was no number. clear() removes the fail flag, which read() would otherwise report as a
    // missing value.
    if (!words.eof()) return "an entry item of no kind";
    words.clear();
    return {};
}

// "dt N LENGTH": N frames of one length.
std::string readFrames(std::istringstream& words, Replay::File& f) {
    size_t n = 0;
    std::string length;
    words >> n >> length;
    const double dt = std::strtod(length.c_str(), nullptr);
    // Written as a negated range so that a NaN is refused too. A missing length parses as 0 and is
    // also refused here. The upper limit on n bounds how much one line can add to the list.
    if (!(dt > 0 && dt < 1) || n == 0 || n > 100000000) return "a frame length out of range";
    f.frames.insert(f.frames.end(), n, dt);
    return {};
}

std::string readInput(std::istringstream& words, Replay::File& f) {
    Replay::Input i;
    std::string x, y;
    // The coordinates are read as words because they are in %a form, which strtof() understands.
    words >> i.frame >> i.kind >> i.id >> x >> y;
    i.x = std::strtof(x.c_str(), nullptr);
    i.y = std::strtof(y.c_str(), nullptr);
    if (std::string("bmecdu").find(i.kind) == std::string::npos) return "an input of no kind";
    // playFrame() looks only at the next input, so an earlier one placed behind a later one would
    // go out late. Equal frames are allowed.
    if (!f.inputs.empty() && i.frame < f.inputs.back().frame) return "inputs out of order";
    f.inputs.push_back(i);
    return {};
}

// One line after the first, whose first word is `word`.
std::string readLine(const std::string& word, std::istringstream& words, Replay::File& f, bool& sawEnd) {
    std::string a, b;
    if (word == "stage") {
        words >> f.stage;
    } else if (word == "clock") {
        words >> a;
        f.clock = std::strtod(a.c_str(), nullptr);
    } else if (word == "frame") {
        words >> a >> b;
        f.frameWidth = std::strtof(a.c_str(), nullptr);
        f.frameHeight = std::strtof(b.c_str(), nullptr);
    } else if (word == "random") {
        // Takes the rest of the line, inner spaces included, and then drops the one space that
        // write() puts after the word.
        std::getline(words, f.random);
        if (!f.random.empty() && f.random[0] == ' ') f.random.erase(0, 1);
    } else if (word == "save") {
        return readSave(words, f);
    } else if (word == "items") {
        return readItems(words, f);
    } else if (word == "dt") {
        return readFrames(words, f);
    } else if (word == "in") {
        return readInput(words, f);
    } else if (word == "end") {
        words >> f.endFrame >> f.endDigest;
        sawEnd = true;
    } else {
        return "unknown line '" + word + "'";
    }
    return {};
}

}  // namespace

bool Replay::read(const std::string& text, File& f, std::string& error) {
    // `f` is filled as the lines are read, so after a failure it holds only part of a replay and
    // must not be played.
    f = File();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool sawEnd = false;
    auto bad = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (lineNo == 1) {
            int version = 0;
            words >> version;
            if (word != kFormat) return bad("not a blib replay");
            if (version != kVersion) return bad("replay version " + std::to_string(version) + ", this game plays " + std::to_string(kVersion));
            continue;
        }
        if (const std::string why = readLine(word, words, f, sawEnd); !why.empty()) return bad(why);
        if (words.fail()) return bad("a value is missing");
    }
    if (lineNo == 0) return bad("empty");
    // write() puts the end line last, so a file that stops early is noticed by its absence.
    if (!sawEnd || f.stage == 0 || f.random.empty() || f.endDigest.size() != 8)
        return bad("it is cut short (no stage, random state or end)");
    // The list starts with the frame after the board's, so an end frame of 600 needs at least 599
    // lengths.
    if (f.frames.size() + 1 < f.endFrame) return bad("fewer frame lengths than frames");
    return true;
}

bool Replay::load(const std::string& path, File& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!read(text.str(), out, error)) {
        // Puts the path in front of read()'s message, which already names the line.
        error = path + ": " + error;
        return false;
    }
    return true;
}
