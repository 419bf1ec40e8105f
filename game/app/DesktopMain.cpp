#include "game/app/DesktopMain.h"

#include <cjson/cJSON.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include "engine/render/SdlView.h"
#include "game/app/BubbleGallery.h"
#include "game/app/Controls.h"
#include "game/app/Dump.h"
#include "game/app/DumpKeys.h"
#include "game/app/GameApplication.h"
#include "game/app/KeyRouter.h"
#include "game/app/LaunchOptions.h"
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

// What step functions return to go on to the next step; any other value is the exit code.
constexpr int kGoOn = LaunchOptions::kGoOn;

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

std::string writableDir(const LaunchOptions& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* env = std::getenv("BLIB_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/blib";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/blib";
    return "./blib-data";
}

bool loadSettings(const LaunchOptions& o, const std::string& resourceRoot) {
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
void startEmbeddedServer(const LaunchOptions& o, host::EmbeddedServer& server) {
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
void placeWindow(const LaunchOptions& o, SdlViewOptions& vo) {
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
int runSaveTransfer(const LaunchOptions& o, const std::string& dataDir) {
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

// A folder removed with everything in it when the run ends.
struct ScratchFolder {
    std::string path;
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// What one run holds from the command line to the exit. Members are destroyed last first: the game
// before its view, the view before the game server, and the replay's scratch folder after everything
// that may still write into it.
struct Launch {
    LaunchOptions o;
    Replay::File replay;
    ScratchFolder scratch;
    ScriptRunner script;
    std::string dataDir;
    // Started before any thread of ours exists (it forks).
    host::EmbeddedServer server;
    std::unique_ptr<View> view;
    SdlView* sdlView = nullptr;
    std::unique_ptr<GameApplication> app;
};

// A replay plays in a scratch folder holding the save it was recorded with, on the virtual clock.
int prepareReplay(Launch& l) {
    LaunchOptions& o = l.o;
    if (o.replay.empty()) return kGoOn;
    std::string error;
    if (!Replay::load(o.replay, l.replay, error)) {
        std::fprintf(stderr, "blib: %s\n", error.c_str());
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "blib-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "blib: no scratch folder for the replay\n");
        return 1;
    }
    l.scratch.path = pattern;
    if (!SaveArchive::replaceStore(l.replay.save, pattern + "/save.db", error)) {
        std::fprintf(stderr, "blib: the replay's save cannot be set up: %s\n", error.c_str());
        return 1;
    }
    o.dataDir = pattern;
    o.headless = !o.watch;
    o.level = l.replay.stage;
    o.window = Size(l.replay.frameWidth, l.replay.frameHeight);
    return kGoOn;
}

int loadScript(Launch& l) {
    std::string error;
    if (l.o.script.empty() || l.script.load(l.o.script, error)) return kGoOn;
    std::fprintf(stderr, "blib: %s\n", error.c_str());
    return 2;
}

// A folder the player named must be usable; the default one may fail (the game then runs on a store
// that reads what it can and says so).
int makeDataDir(const LaunchOptions& o, const std::string& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const char* env = std::getenv("BLIB_DATA_DIR");
    const bool named = !o.dataDir.empty() || (env && *env);
    if (named && !std::filesystem::is_directory(dataDir)) {
        std::fprintf(stderr, "blib: the data folder %s cannot be used: %s\n", dataDir.c_str(),
                     std::filesystem::exists(dataDir) ? "it is not a folder" : ec ? ec.message().c_str() : "it cannot be made");
        return 2;
    }
    return kGoOn;
}

// The resources, the data folder and the settings; a save transfer ends the run here.
int openFolders(Launch& l) {
    const LaunchOptions& o = l.o;
    const std::string resourceRoot = o.resources.empty() ? defaultResourceRoot() : o.resources;
    if (const std::string problem = ResourceCheck::check(resourceRoot); !problem.empty()) {
        std::fprintf(stderr, "blib: %s\n", problem.c_str());
        return 2;
    }
    LaunchTimes::step("resource check");
    auto* files = FileUtils::getInstance();
    files->setDefaultResourceRoots({resourceRoot});
    l.dataDir = writableDir(o);
    if (int code = makeDataDir(o, l.dataDir); code != kGoOn) return code;
    files->setWritablePath(l.dataDir);
    if (!loadSettings(o, resourceRoot)) return 2;
    if (!o.exportSave.empty() || !o.importSave.empty()) return runSaveTransfer(o, l.dataDir);
    if (std::string error; o.replay.empty() && !SaveBackups::rotate(l.dataDir, error))
        std::fprintf(stderr, "blib: no backup of the save this launch: %s\n", error.c_str());
    return kGoOn;
}

void setClocks(const LaunchOptions& o) {
    // A replay's frames take their recorded lengths, in a window too.
    if (o.headless || !o.replay.empty()) Clock::setMode(Clock::Mode::Virtual);
    if (o.clock) Clock::setDeviceTime(*o.clock);
    Random::seed(o.seed.value_or(static_cast<uint32_t>(Clock::deviceSeconds())));
    MessageBox::setHeadless(o.headless);
    // A scripted run never starts a browser.
    if (o.headless) host::HostApp::setUrlOpener("true");
}

int openView(Launch& l) {
    const LaunchOptions& o = l.o;
    SdlViewOptions vo;
    vo.headless = o.headless;
    vo.frameSize = o.headless ? o.window.value_or(Size(640, 1136)) : o.window;
    placeWindow(o, vo);
    if (auto made = SdlView::create(vo)) {
        l.sdlView = made.get();
        l.view = std::move(made);
    } else if (o.headless) {
        // Everything but the pixels still runs: scripts, dumps and timing do not need them.
        std::fprintf(stderr, "blib: no offscreen renderer (%s); frames are not drawn\n",
                     SdlView::lastError().c_str());
        l.view = std::make_unique<NullView>(*vo.frameSize);
    } else {
        std::fprintf(stderr, "blib: cannot open the window: %s\n", SdlView::lastError().c_str());
        return 1;
    }
    LaunchTimes::step("options, settings, view");
    serverListening(l.server);
    LaunchTimes::step("game server listening");
    return kGoOn;
}

// Sound and server replies, each advanced once per frame by the scheduler before anything else runs.
void startFrameServices(Director* director, bool headless) {
    // A window's launch does not wait for the sound device (up to 0.1 s when none answers).
    if (headless)
        AudioEngine::init(true);
    else
        AudioEngine::initOpeningAside();
    // Sounds follow game time: the engine advances with the frame's dt.
    static int audioClock = 0;
    director->getScheduler()->scheduleUpdate(&audioClock, Scheduler::PRIORITY_SYSTEM + 1, false,
                                             [](float dt) { AudioEngine::update(dt); });
    // Server replies reach the game on the main thread; headless runs wait for them so that a reply
    // always arrives on the frame after its request.
    HttpClient::getInstance()->setWaitForReplies(headless);
    static int httpReplies = 0;
    director->getScheduler()->scheduleUpdate(&httpReplies, Scheduler::PRIORITY_SYSTEM + 2, false,
                                             [](float) { HttpClient::getInstance()->dispatchCompleted(); });
    LaunchTimes::step("audio device, http client");
}

// The game application on the director, with the keys, dumps and replay recording around it.
int startGame(Launch& l) {
    l.app.reset(blibNativeStart(nullptr, nullptr));
    const int networkType = host::Settings::current().networkType;
    const std::optional<bool> scriptNet = l.script.leadingNet();
    Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(
        nullptr, nullptr, scriptNet ? (*scriptNet ? std::max(1, networkType) : 0) : networkType);
    l.app->initGLContextAttrs();
    auto* director = Director::getInstance();
    director->setView(l.view.get());
    startFrameServices(director, l.o.headless);
    registerGameDumpKeys();
    if (l.sdlView)
        l.sdlView->setAppStateHandler([&app = l.app](bool foreground) {
            if (foreground)
                app->applicationWillEnterForeground();
            else
                app->applicationDidEnterBackground();
        });
    if (!l.app->applicationDidFinishLaunching()) return 1;
    KeyRouter::install();
    if (l.sdlView) installFullscreenKey(l.sdlView);
    Dump::setProvider("window", [view = l.sdlView] { return windowDump(view); });
    if (l.o.replay.empty())
        Replay::startRecording(l.dataDir);
    else
        Replay::startPlayback(l.replay, !l.o.script.empty());
    director->setFixedStep(!l.o.replay.empty());
    return kGoOn;
}

// --level N: straight into a stage, as its entry dialog's "go" would take the player there.
int enterLevel(unsigned level) {
    if (!BattleEntry::hasStage(level)) {
        std::fprintf(stderr, "blib: there is no stage %u on the map\n", level);
        return 2;
    }
    if (!BattleEntry::isPlayable(level)) {
        std::fprintf(stderr, "blib: stage %u has no board: its stage file is missing or was refused\n", level);
        return 2;
    }
    // Leaving the level lands on the home map, over the start scene, as after a level begun there.
    BattleEntry::start(level, [] {
        auto* d = Director::getInstance();
        d->replaceScene(Start::scene());
        d->pushScene(Home::scene(nullptr));
    });
    return kGoOn;
}

// The scene a flag asks for in place of the game's own first one.
int openFirstScene(const LaunchOptions& o) {
    auto* director = Director::getInstance();
    if (o.testScene == "probe") director->replaceScene(ProbeScene::create());
    if (o.level)
        if (int code = enterLevel(*o.level); code != kGoOn) return code;
    if (o.testScene == "bubbles") director->replaceScene(BubbleGallery::create());
    if (o.gallery) director->replaceScene(GalleryScene::create());
    return kGoOn;
}

// What a script's lines do to the window: pictures, sizes, the mouse and the network.
void connectScript(Launch& l) {
    auto* director = Director::getInstance();
    SdlView* view = l.sdlView;
    // Headless frames are drawn only for a picture (a shot, the screenshot at exit), unless the frames
    // themselves are what is measured.
    const char* everyFrame = std::getenv("BLIB_DRAW_EVERY_FRAME");
    director->setDrawOnDemand(l.o.headless && !(everyFrame && *everyFrame && std::string(everyFrame) != "0"),
                              !l.o.screenshot.empty());
    l.script.onShot = [view, director](const std::string& path) {
        if (director->isDrawOnDemand()) director->drawScene();
        return view && view->saveScreenshot(path);
    };
    l.script.onWindow = [view](int width, int height) {
        if (!view) return false;
        view->resizeWindow(width, height);
        return true;
    };
    l.script.onMouse = [view](const std::string& what, float x, float y) {
        if (!view) return false;
        view->simulateMouse(what == "down" ? SdlView::Mouse::Down : what == "up" ? SdlView::Mouse::Up : SdlView::Mouse::Move,
                            static_cast<int>(x), static_cast<int>(y));
        return true;
    };
    l.script.onNet = [](bool on) {
        Java_co_fennick_blib_ConnectivityBroadcastReceiver_nativeNetworkTypeChanged(
            nullptr, nullptr, on ? std::max(1, host::Settings::current().networkType) : 0);
    };
}

// Runs the frames until the game, the script, --frames or a signal ends them; returns the exit code.
int runFrames(Launch& l) {
    auto* director = Director::getInstance();
    const bool scripted = !l.o.script.empty();
    director->setBeforeFrameHook([&l, director, scripted] {
        if (director->getTotalFrames() == 1) LaunchTimes::firstFrameDrawn();
        if (s_stopRequested) {
            director->end();
            return;
        }
        if (scripted) {
            l.script.beforeFrame();
            if (l.script.isAborted() || (l.script.isFinished() && l.o.frames == 0)) director->end();
        }
        Replay::beforeFrame();
    });
    director->run(l.o.frames);
    int code = scripted ? l.script.exitCode() : 0;
    if (!l.o.replay.empty()) {
        code = std::max(code, Replay::exitCode());
        if (!Replay::playbackFinished()) {
            std::fprintf(stderr, "blib: the run ended before the replay did\n");
            code = 1;
        }
    }
    // The lines never run held nothing: a run cut short by --frames, a signal or the game quitting fails.
    if (scripted && !l.script.isAborted() && !l.script.isFinished()) {
        std::fprintf(stderr, "%s: the run ended before the script did; it stopped at this line\n",
                     l.script.stoppedAt().c_str());
        code = 1;
    }
    return code;
}

// The exit's own work: the screenshot, the window's place for the next launch, and the engine torn down.
int finish(Launch& l, int code) {
    // The frame stays in the view's target after the loop: this is the last frame drawn.
    if (!l.o.screenshot.empty() && !(l.sdlView && l.sdlView->saveScreenshot(l.o.screenshot))) {
        std::fprintf(stderr, "blib: could not write the screenshot %s\n", l.o.screenshot.c_str());
        code = code ? code : 1;
    }
    if (l.sdlView && !l.o.headless) {
        WindowMemory::save(l.sdlView->windowState());
        KeyValueStore::destroyInstance();
    }
    KeyRouter::uninstall();
    Replay::stop();
    Director::destroyInstance();
    HttpClient::destroyInstance();
    AudioEngine::end();
    l.app.reset();
    l.view.reset();
    return code;
}

}  // namespace

int desktopMain(int argc, char** argv) {
    Clock::profileSeconds();  // starts the launch measurement
    Launch l;
    if (int code = LaunchOptions::parse(argc, argv, l.o); code != kGoOn) return code;
    if (int code = prepareReplay(l); code != kGoOn) return code;
    if (int code = loadScript(l); code != kGoOn) return code;
    if (int code = openFolders(l); code != kGoOn) return code;
    startEmbeddedServer(l.o, l.server);
    setClocks(l.o);
    if (int code = openView(l); code != kGoOn) return code;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    if (int code = startGame(l); code != kGoOn) return code;
    if (int code = openFirstScene(l.o); code != kGoOn) return code;
    connectScript(l);
    return finish(l, runFrames(l));
}

}  // namespace blib
