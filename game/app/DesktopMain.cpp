#include "game/app/DesktopMain.h"

#include <cjson/cJSON.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blib/Version.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scheduler.h"
#include "engine/gallery/GalleryScene.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Random.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/SdlView.h"
#include "game/app/BubbleGallery.h"
#include "game/app/Controls.h"
#include "game/app/Dump.h"
#include "game/app/DumpKeys.h"
#include "game/app/GameApplication.h"
#include "game/app/KeyRouter.h"
#include "game/app/LaunchTimes.h"
#include "game/app/NativeEntry.h"
#include "game/app/ProbeScene.h"
#include "game/app/Replay.h"
#include "game/app/ResourceCheck.h"
#include "game/app/ScriptRunner.h"
#include "game/app/StartScene.h"
#include "game/app/WindowMemory.h"
#include "game/battle/BattleEntry.h"
#include "game/progress/SaveArchive.h"
#include "game/progress/SaveBackups.h"
#include "game/screens/Home.h"
#include "host/EmbeddedServer.h"
#include "host/HostApp.h"
#include "host/Settings.h"

namespace blib {
namespace {

constexpr const char* kUsage = R"(usage: blib [options]
  --headless            no window and no sound device; frames of 1/60 s back to back on a virtual clock
  --frames N            stop after N frames
  --script FILE         run a script; exit 0 when every expect held, 1 otherwise, 2 on a bad script
  --screenshot FILE     write the last frame as PNG at exit
  --window WxH          frame size in pixels (default: the last window's, else 9:16 fitted to the display;
                        headless 640x1136)
  --fullscreen          start fullscreen (F11 and Alt+Enter toggle it)
  --data-dir DIR        the writable folder (default $XDG_DATA_HOME/blib; or BLIB_DATA_DIR)
  --resources DIR       where the game's resources are (default: Resources beside the binary, else
                        share/blib beside its bin folder)
  --settings FILE       the settings file (default: settings.json among the resources)
  --seed N              seeds the engine's random helper and lrand48
  --clock T             the device clock starts at T seconds since the epoch (headless)
  --level N             goes straight into stage N
  --gallery             opens the engine's gallery scene instead of the game
  --test-scene probe    opens the engine's input and timing probe scene instead of the game
  --test-scene bubbles  shows a bubble of every value code and buff instead of the game
  --export-save FILE    writes every save record to FILE and exits (0 done, 1 refused with the reason)
  --replay FILE         plays a level's replay (replays/stage-N.replay in the data folder) back headless;
                        exit 0 when it ends as recorded, 1 when it goes another way, 2 on a bad file
  --watch               with --replay: in a window of the recorded size, at the recorded pace
  --import-save FILE    checks FILE in full, then puts it in place of the save and exits (0 done, 1
                        refused with the reason; a refused file changes nothing)
  --help, --version
)";

struct Options {
    bool headless = false;
    uint64_t frames = 0;
    std::string script;
    std::string screenshot;
    std::optional<Size> window;
    std::string dataDir;
    std::string resources;
    std::string settings;
    std::optional<uint32_t> seed;
    std::optional<double> clock;
    std::optional<unsigned> level;
    bool gallery = false;
    bool fullscreen = false;
    std::string testScene;
    std::string exportSave;
    std::string importSave;
    std::string replay;
    bool watch = false;
};

// Exit code 2 and a message for a bad command line.
int usageError(const std::string& message) {
    std::fprintf(stderr, "blib: %s\n(see blib --help)\n", message.c_str());
    return 2;
}

bool parseUnsigned(const char* s, uint64_t& out) {
    if (!s || !*s || *s == '-') return false;
    char* end = nullptr;
    out = std::strtoull(s, &end, 10);
    return *end == '\0';
}

// Parses argv into `o`; returns -1 to go on, or the exit code to leave with.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The next word is this option's value, unless it is the next option itself ("--data-dir --frames 30").
        auto value = [&](const char* what) -> const char* {
            (void)what;
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return nullptr;
            return argv[++i];
        };
        uint64_t n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("blib %s\n", BLIB_VERSION);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--gallery") {
            o.gallery = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--frames") {
            if (!parseUnsigned(value("N"), n)) return usageError("--frames needs a whole number");
            o.frames = n;
        } else if (a == "--seed") {
            if (!parseUnsigned(value("N"), n) || n > 0xFFFFFFFFull) return usageError("--seed needs a 32-bit number");
            o.seed = static_cast<uint32_t>(n);
        } else if (a == "--level") {
            if (!parseUnsigned(value("N"), n) || n == 0 || n > 0xFFFFFFFFull) return usageError("--level needs a stage number");
            o.level = static_cast<unsigned>(n);
        } else if (a == "--clock") {
            const char* v = value("T");
            char* end = nullptr;
            double t = v ? std::strtod(v, &end) : 0;
            // The game keeps times and day numbers in 32 unsigned bits.
            if (!v || !*v || *end || !(t >= 0 && t <= 4294967295.0))
                return usageError("--clock needs seconds since the epoch, 0 to 4294967295");
            o.clock = t;
        } else if (a == "--window") {
            const char* v = value("WxH");
            unsigned w = 0, h = 0;
            char x = 0;
            if (!v || std::sscanf(v, "%u%c%u", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
                w > 16384 || h > 16384)
                return usageError("--window needs a size like 720x1280");
            o.window = Size(static_cast<float>(w), static_cast<float>(h));
        } else if (a == "--script" || a == "--screenshot" || a == "--data-dir" || a == "--resources" ||
                   a == "--settings" || a == "--test-scene" || a == "--export-save" || a == "--import-save" || a == "--replay") {
            const char* v = value("value");
            if (!v || !*v) return usageError(a + " needs a value");
            if (a == "--script") o.script = v;
            else if (a == "--screenshot") o.screenshot = v;
            else if (a == "--data-dir") o.dataDir = v;
            else if (a == "--resources") o.resources = v;
            else if (a == "--settings") o.settings = v;
            else if (a == "--export-save") o.exportSave = v;
            else if (a == "--import-save") o.importSave = v;
            else if (a == "--replay") o.replay = v;
            else o.testScene = v;
        } else {
            return usageError("unknown option " + a);
        }
    }
    if (!o.testScene.empty() && o.testScene != "probe" && o.testScene != "bubbles")
        return usageError("unknown test scene " + o.testScene);
    if (!o.exportSave.empty() && !o.importSave.empty()) return usageError("--export-save and --import-save are one at a time");
    if (o.watch && o.replay.empty()) return usageError("--watch goes with --replay");
    if (!o.replay.empty() && (o.level || !o.dataDir.empty()))
        return usageError("--replay plays in a folder of its own at its own stage: no --level or --data-dir with it");
    return -1;
}

std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// Resources/ beside the binary (a build tree), else the installed share/blib beside bin/.
std::string defaultResourceRoot() {
    const std::filesystem::path exe = executableDir();
    std::error_code ec;
    if (std::filesystem::is_directory(exe / "Resources", ec)) return (exe / "Resources").string();
    const std::filesystem::path installed = exe.parent_path() / "share" / "blib";
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
    return (exe / "Resources").string();
}

std::string writableDir(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* env = std::getenv("BLIB_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/blib";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/blib";
    return "./blib-data";
}

bool loadSettings(const Options& o, const std::string& resourceRoot) {
    auto& settings = host::Settings::current();
    const std::string path = o.settings.empty() ? resourceRoot + "/settings.json" : o.settings;
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    std::string error;
    if (text.empty()) {
        if (!o.settings.empty()) {
            std::fprintf(stderr, "blib: cannot read the settings file %s\n", path.c_str());
            return false;
        }
    } else if (!settings.parse(text, &error)) {
        std::fprintf(stderr, "blib: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (const char* url = std::getenv("BLIB_SERVER_URL"); url && *url) settings.serverUrl = url;
    return true;
}

// With no `server_url` (and no BLIB_SERVER_URL) the game runs the reference server itself, so that the
// clock, the sign-in and coupons work out of the box.
void startEmbeddedServer(const Options& o, host::EmbeddedServer& server) {
    auto& settings = host::Settings::current();
    if (!settings.serverUrl.empty()) return;
    auto* files = FileUtils::getInstance();
    host::EmbeddedServer::Options so;
    so.binary = executableDir() + "/blib-server";
    so.database = files->getWritablePath() + "server.db";
    // A run on a set clock gets a server on the same clock.
    if (o.clock) so.clock = static_cast<long long>(*o.clock);
    std::string error;
    // It starts up while the window opens; serverListening() takes its address once the window is there.
    if (!server.launch(so, error))
        std::fprintf(stderr, "blib: no game server (%s); the clock, sign-in and coupons work offline only\n",
                     error.c_str());
}

void serverListening(host::EmbeddedServer& server) {
    if (!server.isRunning()) return;
    std::string error;
    if (!server.waitUntilListening(error)) {
        std::fprintf(stderr, "blib: no game server (%s); the clock, sign-in and coupons work offline only\n",
                     error.c_str());
        return;
    }
    auto& settings = host::Settings::current();
    settings.serverUrl = server.url();
    if (settings.shareUrl.empty()) settings.shareUrl = server.url();
}

// The window opens where and as the player left it, unless the command line sizes it; a headless run
// neither reads nor writes it.
void placeWindow(const Options& o, SdlViewOptions& vo) {
    vo.fullscreen = o.fullscreen;
    if (o.headless || o.window) return;
    const std::optional<WindowState> last = WindowMemory::load();
    // The launch sequence opens the store again; until then nothing else has it open.
    KeyValueStore::destroyInstance();
    if (!last) return;
    vo.frameSize = Size(static_cast<float>(last->width), static_cast<float>(last->height));
    vo.position = Vec2(static_cast<float>(last->x), static_cast<float>(last->y));
    vo.fullscreen = vo.fullscreen || last->fullscreen;
}

// F11 (and Alt+Enter, which the view hears as F11) toggles fullscreen on every screen, before any
// screen's own keys.
void installFullscreenKey(SdlView* view) {
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [view](KeyCode k, void* e) {
        if (!Controls::is(Controls::Action::FULLSCREEN, k)) return;
        view->toggleFullscreen();
        static_cast<EventKeyboard*>(e)->stopPropagation();
    };
    keys->onKeyReleased = [](KeyCode k, void* e) {
        if (Controls::is(Controls::Action::FULLSCREEN, k)) static_cast<EventKeyboard*>(e)->stopPropagation();
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keys, -200);
}

// The window's frame, the part of it that shows the design, and whether it is fullscreen.
cJSON* windowDump(SdlView* view) {
    auto* director = Director::getInstance();
    cJSON* w = cJSON_CreateObject();
    const Size frame = director->getFrameSize();
    const Rect area = director->getFitArea();
    cJSON* f = cJSON_AddObjectToObject(w, "frame");
    cJSON_AddNumberToObject(f, "width", frame.width);
    cJSON_AddNumberToObject(f, "height", frame.height);
    cJSON* a = cJSON_AddObjectToObject(w, "area");
    cJSON_AddNumberToObject(a, "x", area.origin.x);
    cJSON_AddNumberToObject(a, "y", area.origin.y);
    cJSON_AddNumberToObject(a, "width", area.size.width);
    cJSON_AddNumberToObject(a, "height", area.size.height);
    cJSON_AddBoolToObject(w, "fullscreen", view && view->isFullscreen());
    if (view) {
        // Where the window's frame goes at the next launch (its place when not fullscreen).
        const WindowState state = view->windowState();
        cJSON* p = cJSON_AddObjectToObject(w, "place");
        cJSON_AddNumberToObject(p, "x", state.x);
        cJSON_AddNumberToObject(p, "y", state.y);
    }
    return w;
}

// --export-save / --import-save: the save folder's work, without playing. A checked import's replaced
// save is kept among the rolling backups first; a refused one touches nothing.
int runSaveTransfer(const Options& o, const std::string& dataDir) {
    const std::string store = (std::filesystem::path(dataDir) / KeyValueStore::kFileName).string();
    std::string error;
    if (!o.exportSave.empty()) {
        if (!SaveArchive::exportStore(store, o.exportSave, error)) {
            std::fprintf(stderr, "blib: nothing exported: %s\n", error.c_str());
            return 1;
        }
        std::printf("blib: the save %s is exported to %s\n", store.c_str(), o.exportSave.c_str());
        return 0;
    }
    std::vector<SaveArchive::Record> records;
    if (!SaveArchive::load(o.importSave, records, error)) {
        std::fprintf(stderr, "blib: nothing imported, the save is as it was: %s\n", error.c_str());
        return 1;
    }
    if (!SaveBackups::rotate(dataDir, error)) {
        std::fprintf(stderr, "blib: nothing imported: the current save could not be backed up first (%s)\n",
                     error.c_str());
        return 1;
    }
    if (!SaveArchive::replaceStore(records, store, error)) {
        std::fprintf(stderr, "blib: nothing imported, the save is as it was: %s\n", error.c_str());
        return 1;
    }
    std::printf("blib: %s is now the save %s\n", o.importSave.c_str(), store.c_str());
    return 0;
}

volatile std::sig_atomic_t s_stopRequested = 0;
void onStopSignal(int) { s_stopRequested = 1; }

}  // namespace

int desktopMain(int argc, char** argv) {
    Clock::profileSeconds();  // starts the launch measurement
    Options o;
    if (int code = parseOptions(argc, argv, o); code >= 0) return code;

    // A replay plays in a scratch folder holding the save it was recorded with, on the virtual clock.
    Replay::File replay;
    std::unique_ptr<std::string, void (*)(std::string*)> scratch(nullptr, [](std::string* dir) {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
        delete dir;
    });
    if (!o.replay.empty()) {
        std::string error;
        if (!Replay::load(o.replay, replay, error)) {
            std::fprintf(stderr, "blib: %s\n", error.c_str());
            return 2;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "blib-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "blib: no scratch folder for the replay\n");
            return 1;
        }
        scratch.reset(new std::string(pattern));
        if (!SaveArchive::replaceStore(replay.save, pattern + "/save.db", error)) {
            std::fprintf(stderr, "blib: the replay's save cannot be set up: %s\n", error.c_str());
            return 1;
        }
        o.dataDir = pattern;
        o.headless = !o.watch;
        o.level = replay.stage;
        o.window = Size(replay.frameWidth, replay.frameHeight);
    }

    ScriptRunner script;
    if (!o.script.empty()) {
        std::string error;
        if (!script.load(o.script, error)) {
            std::fprintf(stderr, "blib: %s\n", error.c_str());
            return 2;
        }
    }

    const std::string resourceRoot = o.resources.empty() ? defaultResourceRoot() : o.resources;
    if (const std::string problem = ResourceCheck::check(resourceRoot); !problem.empty()) {
        std::fprintf(stderr, "blib: %s\n", problem.c_str());
        return 2;
    }
    LaunchTimes::step("resource check");
    auto* files = FileUtils::getInstance();
    files->setDefaultResourceRoots({resourceRoot});
    const std::string dataDir = writableDir(o);
    {
        // A folder the player named must be usable; the default one may fail (the game then runs on a
        // store that reads what it can and says so).
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        const char* env = std::getenv("BLIB_DATA_DIR");
        const bool named = !o.dataDir.empty() || (env && *env);
        if (named && !std::filesystem::is_directory(dataDir)) {
            std::fprintf(stderr, "blib: the data folder %s cannot be used: %s\n", dataDir.c_str(),
                         std::filesystem::exists(dataDir) ? "it is not a folder" : ec ? ec.message().c_str() : "it cannot be made");
            return 2;
        }
    }
    files->setWritablePath(dataDir);
    if (!loadSettings(o, resourceRoot)) return 2;
    if (!o.exportSave.empty() || !o.importSave.empty()) return runSaveTransfer(o, dataDir);
    if (std::string error; o.replay.empty() && !SaveBackups::rotate(dataDir, error))
        std::fprintf(stderr, "blib: no backup of the save this launch: %s\n", error.c_str());

    // Started before any thread of ours exists (it forks); ended when this function returns.
    host::EmbeddedServer server;
    startEmbeddedServer(o, server);

    // A replay's frames take their recorded lengths, in a window too.
    if (o.headless || !o.replay.empty()) Clock::setMode(Clock::Mode::Virtual);
    if (o.clock) Clock::setDeviceTime(*o.clock);
    Random::seed(o.seed.value_or(static_cast<uint32_t>(Clock::deviceSeconds())));
    MessageBox::setHeadless(o.headless);
    // A scripted run never starts a browser.
    if (o.headless) host::HostApp::setUrlOpener("true");

    std::unique_ptr<View> view;
    SdlView* sdlView = nullptr;
    {
        SdlViewOptions vo;
        vo.headless = o.headless;
        vo.frameSize = o.headless ? o.window.value_or(Size(640, 1136)) : o.window;
        placeWindow(o, vo);
        if (auto made = SdlView::create(vo)) {
            sdlView = made.get();
            view = std::move(made);
        } else if (o.headless) {
            // Everything but the pixels still runs: scripts, dumps and timing do not need them.
            std::fprintf(stderr, "blib: no offscreen renderer (%s); frames are not drawn\n",
                         SdlView::lastError().c_str());
            view = std::make_unique<NullView>(*vo.frameSize);
        } else {
            std::fprintf(stderr, "blib: cannot open the window: %s\n", SdlView::lastError().c_str());
            return 1;
        }
    }

    LaunchTimes::step("options, settings, view");
    serverListening(server);
    LaunchTimes::step("game server listening");
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    std::unique_ptr<GameApplication> app(blibNativeStart(nullptr, nullptr));
    const int networkType = host::Settings::current().networkType;
    const std::optional<bool> scriptNet = script.leadingNet();
    Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(
        nullptr, nullptr, scriptNet ? (*scriptNet ? std::max(1, networkType) : 0) : networkType);
    app->initGLContextAttrs();
    auto* director = Director::getInstance();
    director->setView(view.get());
    // A window's launch does not wait for the sound device (up to 0.1 s when none answers).
    if (o.headless) AudioEngine::init(true);
    else AudioEngine::initOpeningAside();
    // Sounds follow game time: the engine advances with the frame's dt, before anything else runs.
    static int audioClock = 0;
    director->getScheduler()->scheduleUpdate(&audioClock, Scheduler::PRIORITY_SYSTEM + 1, false,
                                             [](float dt) { AudioEngine::update(dt); });
    // Server replies reach the game on the main thread, once per frame; headless runs wait for them so
    // that a reply always arrives on the frame after its request.
    HttpClient::getInstance()->setWaitForReplies(o.headless);
    static int httpReplies = 0;
    director->getScheduler()->scheduleUpdate(&httpReplies, Scheduler::PRIORITY_SYSTEM + 2, false,
                                             [](float) { HttpClient::getInstance()->dispatchCompleted(); });
    LaunchTimes::step("audio device, http client");
    registerGameDumpKeys();
    if (sdlView)
        sdlView->setAppStateHandler([&app](bool foreground) {
            if (foreground)
                app->applicationWillEnterForeground();
            else
                app->applicationDidEnterBackground();
        });
    if (!app->applicationDidFinishLaunching()) return 1;
    KeyRouter::install();
    if (sdlView) installFullscreenKey(sdlView);
    Dump::setProvider("window", [sdlView] { return windowDump(sdlView); });
    if (o.replay.empty())
        Replay::startRecording(dataDir);
    else
        Replay::startPlayback(replay, !o.script.empty());
    director->setFixedStep(!o.replay.empty());
    if (o.testScene == "probe") director->replaceScene(ProbeScene::create());
    // --level N: straight into a stage, as its entry dialog's "go" would take the player there.
    if (o.level) {
        if (!BattleEntry::hasStage(*o.level)) {
            std::fprintf(stderr, "blib: there is no stage %u on the map\n", *o.level);
            return 2;
        }
        if (!BattleEntry::isPlayable(*o.level)) {
            std::fprintf(stderr, "blib: stage %u has no board: its stage file is missing or was refused\n", *o.level);
            return 2;
        }
        // Leaving the level lands on the home map, over the start scene, as after a level begun there.
        BattleEntry::start(*o.level, [] {
            auto* d = Director::getInstance();
            d->replaceScene(Start::scene());
            d->pushScene(Home::scene(nullptr));
        });
    }
    if (o.testScene == "bubbles") director->replaceScene(BubbleGallery::create());
    if (o.gallery) director->replaceScene(GalleryScene::create());

    // Headless frames are drawn only for a picture (a shot, the screenshot at exit), unless the frames
    // themselves are what is measured.
    const char* everyFrame = std::getenv("BLIB_DRAW_EVERY_FRAME");
    director->setDrawOnDemand(o.headless && !(everyFrame && *everyFrame && std::string(everyFrame) != "0"),
                              !o.screenshot.empty());
    script.onShot = [sdlView, director](const std::string& path) {
        if (director->isDrawOnDemand()) director->drawScene();
        return sdlView && sdlView->saveScreenshot(path);
    };
    script.onWindow = [sdlView](int width, int height) {
        if (!sdlView) return false;
        sdlView->resizeWindow(width, height);
        return true;
    };
    script.onMouse = [sdlView](const std::string& what, float x, float y) {
        if (!sdlView) return false;
        sdlView->simulateMouse(what == "down" ? SdlView::Mouse::Down : what == "up" ? SdlView::Mouse::Up : SdlView::Mouse::Move,
                               static_cast<int>(x), static_cast<int>(y));
        return true;
    };
    script.onNet = [](bool on) {
        Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(
            nullptr, nullptr, on ? std::max(1, host::Settings::current().networkType) : 0);
    };
    const bool scripted = !o.script.empty();
    director->setBeforeFrameHook([&] {
        if (director->getTotalFrames() == 1) LaunchTimes::firstFrameDrawn();
        if (s_stopRequested) {
            director->end();
            return;
        }
        if (scripted) {
            script.beforeFrame();
            if (script.isAborted() || (script.isFinished() && o.frames == 0)) director->end();
        }
        Replay::beforeFrame();
    });
    director->run(o.frames);
    int code = scripted ? script.exitCode() : 0;
    if (!o.replay.empty()) {
        code = std::max(code, Replay::exitCode());
        if (!Replay::playbackFinished()) {
            std::fprintf(stderr, "blib: the run ended before the replay did\n");
            code = 1;
        }
    }
    // The lines never run held nothing: a run cut short by --frames, a signal or the game quitting fails.
    if (scripted && !script.isAborted() && !script.isFinished()) {
        std::fprintf(stderr, "%s: the run ended before the script did; it stopped at this line\n",
                     script.stoppedAt().c_str());
        code = 1;
    }
    // The frame stays in the view's target after the loop: this is the last frame drawn.
    if (!o.screenshot.empty() && !(sdlView && sdlView->saveScreenshot(o.screenshot))) {
        std::fprintf(stderr, "blib: could not write the screenshot %s\n", o.screenshot.c_str());
        code = code ? code : 1;
    }
    if (sdlView && !o.headless) {
        WindowMemory::save(sdlView->windowState());
        KeyValueStore::destroyInstance();
    }
    KeyRouter::uninstall();
    Replay::stop();
    Director::destroyInstance();
    HttpClient::destroyInstance();
    AudioEngine::end();
    app.reset();
    view.reset();
    return code;
}

}  // namespace blib
