/*
 * Checks how the director applies queued scene changes and how it decides which frames to show.
 * The scene tests ask for changes on a known stack, step a frame, then compare the stack and a
 * shared log that the scenes write as they enter, exit, are cleaned up and are freed. The drawing
 * tests put a counting renderer behind a headless view, tell it how each recorded frame differs
 * from the shown one, and read the director's decision from the counters or the frame interval.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/RecordingRenderer.h"
#include "engine/core/Scene.h"
#include "tests/core/CoreFixture.h"

using namespace blib;

namespace {
using Log = std::vector<std::string>;

// Logs each time it enters, exits, is cleaned up and is freed.
class ProbeScene : public Scene {
public:
    // The caller gets no reference of its own: unless the director takes the scene, the pool frees
    // it at the end of a frame. The log has to outlive the scene, as the destructor still writes
    // to it.
    static ProbeScene* create(Log* log, const std::string& name) {
        auto* s = new ProbeScene(log);
        s->init();
        s->setSceneName(name);
        s->autorelease();
        return s;
    }
    void onEnter() override {
        Scene::onEnter();
        m_log->push_back(m_sceneName + ":enter");
    }
    void onExit() override {
        Scene::onExit();
        m_log->push_back(m_sceneName + ":exit");
    }
    void cleanup() override {
        Scene::cleanup();
        m_log->push_back(m_sceneName + ":cleanup");
    }
    ~ProbeScene() override { m_log->push_back(m_sceneName + ":freed"); }

private:
    explicit ProbeScene(Log* log) : m_log(log) {}
    Log* m_log;
};

std::vector<std::string> stackNames(const Director* d) {
    std::vector<std::string> names;
    for (const Scene* s : d->getSceneStack()) names.push_back(s->getSceneName());
    return names;
}
}  // namespace

// The fixture's scene ("root") with "a" and then "b" pushed above it; "b" runs.
class DirectorTest : public CoreFixture {
protected:
    void SetUp() override { freshStack(); }
    // A new world with the three scenes.
    void freshStack() {
        freshWorld();
        scene->setSceneName("root");
        a = ProbeScene::create(&log, "a");
        director->pushScene(a);
        // A frame after each push lets a enter before b covers it; with both pushes in one frame a
        // would stay unentered.
        frame();
        b = ProbeScene::create(&log, "b");
        director->pushScene(b);
        frame();
        ASSERT_EQ(stackNames(director), (std::vector<std::string>{"root", "a", "b"}));
        // Drops the entries from building the stack and from ending the previous world, so a
        // case's log holds only its own changes.
        log.clear();
    }
    ProbeScene* fresh(const std::string& name) { return ProbeScene::create(&log, name); }

    Log log;
    ProbeScene* a = nullptr;
    ProbeScene* b = nullptr;
};

TEST_F(DirectorTest, TheChangesOfOneFrameAllTakeEffectInOrder) {
    struct Case {
        const char* name;
        // Run only after the stack is built, so director, b and the new scenes belong to the
        // current world; the lambdas read them through this.
        std::function<void()> ask;
        std::vector<std::string> stack;  // after the next frame; its last one runs
        Log log;
    };
    const std::vector<Case> cases = {
        {"pop then push (a replay)",
         [this] {
             // a is on top only between the two steps, so it does not enter; b is freed before c
             // enters.
             director->popScene();
             director->pushScene(fresh("c"));
         },
         {"root", "a", "c"},
         {"b:exit", "b:cleanup", "b:freed", "c:enter"}},
        {"push then pop: the pushed scene never enters",
         [this] {
             // b is on top before and after, so it logs nothing, while c is cleaned up without
             // having entered.
             director->pushScene(fresh("c"));
             director->popScene();
         },
         {"root", "a", "b"},
         {"c:cleanup", "c:freed"}},
        {"two pushes: only the top one enters",
         [this] {
             director->pushScene(fresh("c"));
             director->pushScene(fresh("d"));
         },
         {"root", "a", "b", "c", "d"},
         {"b:exit", "d:enter"}},
        {"replace then pop",
         [this] {
             director->replaceScene(fresh("c"));
             director->popScene();
         },
         {"root", "a"},
         // c is new this frame: the autorelease pool lets it go at the frame's end
         {"b:exit", "b:cleanup", "c:cleanup", "b:freed", "a:enter", "c:freed"}},
        {"two pops: the scene passed over never enters",
         [this] {
             // a exited when b was pushed, so it is cleaned up here with no second exit.
             director->popScene();
             director->popScene();
         },
         {"root"},
         {"b:exit", "b:cleanup", "a:cleanup", "b:freed", "a:freed"}},
        {"pop then push of the same scene: it stays and runs on",
         [this] {
             // The pop is only queued, so b is still alive to be pushed again.
             director->popScene();
             director->pushScene(b);
         },
         {"root", "a", "b"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front()) freshStack();
        c.ask();
        ASSERT_TRUE(director->hasPendingScene());
        ASSERT_NE(director->getPendingScene(), nullptr);
        // The pending scene is the one the whole queue leads to, not the target of the last push:
        // for replace then pop it is a.
        EXPECT_EQ(director->getPendingScene()->getSceneName(), c.stack.back());
        // Nothing changes before the next frame.
        EXPECT_EQ(stackNames(director), (std::vector<std::string>{"root", "a", "b"}));
        EXPECT_TRUE(log.empty());
        frame();
        EXPECT_EQ(stackNames(director), c.stack);
        EXPECT_EQ(log, c.log);
        Scene* top = director->getSceneStack().back();
        EXPECT_EQ(director->getRunningScene(), top);
        for (Scene* s : director->getSceneStack()) EXPECT_EQ(s->isRunning(), s == top) << s->getSceneName();
        EXPECT_FALSE(director->hasPendingScene());
        EXPECT_EQ(director->getPendingScene(), nullptr);
        EXPECT_FALSE(director->isEnding());
        frame();
        EXPECT_EQ(log, c.log);  // nothing more on the frame after
    }
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorAndDropsWhatComesAfter) {
    // Down to the root, then one pop too many, then a push that must not happen.
    director->popScene();
    director->popScene();
    director->popScene();
    director->pushScene(fresh("c"));
    // Two pops lead to the root; the third would empty the stack, so it and the push after it
    // leave the target as it is.
    EXPECT_EQ(director->getPendingScene(), scene);
    frame();
    EXPECT_TRUE(director->isEnding());
    EXPECT_EQ(stackNames(director), (std::vector<std::string>{"root"}));
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    // c was not put on the stack, so it is freed without a cleanup. The root is a plain scene and
    // writes no entries.
    EXPECT_EQ(log, (Log{"b:exit", "b:cleanup", "a:cleanup", "b:freed", "a:freed", "c:freed"}));
}

TEST_F(DirectorTest, AChangeAskedForWhileTheQueueIsAppliedWaitsForTheNextFrame) {
    ProbeScene* c = fresh("c");
    // A scene that steps back as soon as it is shown.
    c->setOnEnterCallback([this] { director->popScene(); });
    director->pushScene(c);
    frame();
    EXPECT_EQ(stackNames(director), (std::vector<std::string>{"root", "a", "b", "c"}));
    EXPECT_EQ(log, (Log{"b:exit", "c:enter"}));
    // The pop came from the callback during the frame that applied the push, so it is still queued
    // while c is on the stack.
    EXPECT_EQ(director->getPendingScene(), b);
    frame();
    EXPECT_EQ(stackNames(director), (std::vector<std::string>{"root", "a", "b"}));
    EXPECT_EQ(log, (Log{"b:exit", "c:enter", "c:exit", "c:cleanup", "c:freed", "b:enter"}));
}

namespace {
// Counts what the frame loop asks of a drawing back end; `change` says how each recorded frame differs
// from the one shown. `drawn` counts the frames shown.
class CountingRenderer final : public RecordingRenderer {
public:
    void beginFrame() override {
        RecordingRenderer::beginFrame();
        ++recorded;
    }
    // Without kept frames, ending a frame shows it; with them, only showRecordedFrame does. A
    // shown frame is thus counted once in either mode.
    void endFrame() override {
        RecordingRenderer::endFrame();
        if (!keeps) ++drawn;
    }
    bool keepsUnchangedFrames() const override { return keeps; }
    FrameChange recordedChange() const override { return change; }
    void showRecordedFrame() override {
        if (keeps) ++drawn;
    }
    int recorded = 0, drawn = 0;
    bool keeps = false;
    FrameChange change = FrameChange::Some;
};

class CountingView final : public View {
public:
    Size getFrameSize() const override { return {640, 960}; }
    bool pollEvents() override { return true; }
    bool isHeadless() const override { return true; }
    Renderer* getRenderer() override { return &renderer; }
    CountingRenderer renderer;
};

class DirectorDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setMode(Clock::Mode::Virtual);
        director = Director::getInstance();
        director->setView(&view);
        director->runWithScene(Scene::create());
    }
    void TearDown() override {
        // The director goes while the view it draws through still exists, and the next test gets a
        // new one whose frame count starts at 0.
        Director::destroyInstance();
        Clock::reset();
    }
    CountingView view;
    Director* director = nullptr;
};
}  // namespace

TEST_F(DirectorDrawingTest, OnDemandFramesRunWithoutDrawingUntilAPictureIsAskedFor) {
    director->setDrawOnDemand(true);
    for (int i = 0; i < 5; ++i) director->drawFrame(1.0 / 60.0);
    EXPECT_EQ(director->getTotalFrames(), 5u);
    EXPECT_EQ(view.renderer.drawn, 0);
    EXPECT_TRUE(director->drawScene());
    EXPECT_EQ(director->getTotalFrames(), 5u) << "a picture advances nothing";
    EXPECT_EQ(view.renderer.drawn, 1);
    // run takes a total, not an increment: with 5 frames done, run(8) adds 3.
    director->run(8);
    EXPECT_EQ(director->getTotalFrames(), 8u);
    EXPECT_EQ(view.renderer.drawn, 1) << "no one asked for the last frame";
}

TEST_F(DirectorDrawingTest, OnDemandRunsDrawTheLastFrameWhenItIsWanted) {
    // The second argument asks for the last frame of a run, so 8 frames give one picture.
    director->setDrawOnDemand(true, true);
    director->run(8);
    EXPECT_EQ(view.renderer.drawn, 1);
}

TEST_F(DirectorDrawingTest, AFrameTheRendererFindsUnchangedIsNotDrawn) {
    director->drawFrame(1.0 / 60.0);
    EXPECT_EQ(view.renderer.drawn, 1);
    view.renderer.keeps = true;
    view.renderer.change = FrameChange::None;
    director->drawFrame(1.0 / 60.0);
    // A frame has to be recorded before its change can be known, so this counter rises though
    // nothing new is shown.
    EXPECT_EQ(view.renderer.recorded, 2);
    EXPECT_EQ(view.renderer.drawn, 1);
    view.renderer.change = FrameChange::Some;
    director->drawFrame(1.0 / 60.0);
    EXPECT_EQ(view.renderer.drawn, 2);
}

// Which of 12 frames of 1/60 s are shown when only ambient decoration moves, at an ambient interval of
// 1/20 s: every third, unless input came in (then all, for half a second) or something else changed.
TEST_F(DirectorDrawingTest, AmbientMotionAloneIsShownAtTheAmbientRate) {
    view.renderer.keeps = true;
    director->setAmbientInterval(1.0 / 20.0);
    auto shownOf = [&](const std::function<void(int)>& beforeFrame) {
        std::string shown;
        for (int i = 0; i < 12; ++i) {
            view.renderer.change = FrameChange::Ambient;
            beforeFrame(i);
            const int before = view.renderer.drawn;
            director->drawFrame(1.0 / 60.0);
            shown += view.renderer.drawn != before ? 'x' : '.';
        }
        return shown;
    };
    // change still has its default Some, so each of these frames is shown and the interval counts
    // from the last one: the next two come 1/60 and 2/60 s later, the third reaches 3/60 = 1/20.
    for (int i = 0; i < 60; ++i) director->drawFrame(1.0 / 60.0);  // past any earlier input and draw
    EXPECT_EQ(shownOf([](int) {}), "..x..x..x..x");
    EXPECT_EQ(shownOf([&](int i) {
                  if (i == 0) director->getEventDispatcher()->dispatchKey(KeyCode::LEFT, true);
              }),
              "xxxxxxxxxxxx")
        << "a key brings every frame back";
    view.renderer.change = FrameChange::None;
    // A second without changes outlasts the key's half second and leaves the ambient interval
    // overdue, so frame 0 is shown at once. After that each even frame comes 1/60 s after a shown
    // one and is held back.
    for (int i = 0; i < 60; ++i) director->drawFrame(1.0 / 60.0);
    EXPECT_EQ(shownOf([&](int i) {
                  if (i % 2) view.renderer.change = FrameChange::Some;
              }),
              "xx.x.x.x.x.x")
        << "play is shown at once, ambient motion waits for its interval";
}

// A window's loop waits the animation interval between frames, and the ambient interval once the screen
// has been still (ambient motion or nothing) for half a second with no touch or key.
TEST_F(DirectorDrawingTest, AStillScreenWaitsForTheAmbientRate) {
    view.renderer.keeps = true;
    director->setAmbientInterval(1.0 / 20.0);
    // The director keeps its state between calls, so the order of the checks matters: 20 ambient
    // frames are 1/3 s, and the next 20 bring the still time to 2/3 s, past the half second.
    auto intervalAfter = [&](FrameChange change, int frames) {
        view.renderer.change = change;
        for (int i = 0; i < frames; ++i) director->drawFrame(1.0 / 60.0);
        return director->getFrameInterval();
    };
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::Some, 1), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::Ambient, 20), 1.0 / 60.0) << "a third of a second after play";
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::Ambient, 20), 1.0 / 20.0) << "two thirds of a second after play";
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::None, 60), 1.0 / 20.0);
    director->getEventDispatcher()->dispatchKey(KeyCode::LEFT, true);
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::None, 1), 1.0 / 60.0) << "a key";
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::None, 40), 1.0 / 20.0);
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::Some, 1), 1.0 / 60.0) << "play";
    director->setFixedStep(true);
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::None, 60), 1.0 / 60.0) << "fixed steps keep their rate";
    director->setFixedStep(false);
    // Fixed steps are off again, so the renderer alone now holds the rate at 1/60 s.
    view.renderer.keeps = false;
    EXPECT_DOUBLE_EQ(intervalAfter(FrameChange::None, 60), 1.0 / 60.0) << "a renderer that does not keep its picture";
}
