#pragma once

namespace blib {

// The game's application object: the host calls it at the fixed moments of the app's life. There is one;
// it registers itself on construction.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    // Before the drawing surface exists: the place to ask for its attributes.
    virtual void initGLContextAttrs() {}
    // Launching has finished (the view exists): the game starts here. false aborts the start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace blib
