// Opens the gallery in a real window (for looking at it, and for screenshots taken from outside the
// process): render_gallery_window [frames] [WxH] [empty | RESOURCE_DIR].
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/gallery/GalleryScene.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SdlView.h"

// The arguments are positional, so choosing a resource directory or "empty" requires the first two
// as well. A size that does not parse can serve as a placeholder, as it keeps the default.
int main(int argc, char** argv) {
    using namespace blib;
    const unsigned long frames = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    SdlViewOptions o;
    unsigned w = 0, h = 0;
    // Both numbers must parse: "800x600" sets the size, while "800x" yields one value and changes
    // nothing.
    if (argc > 2 && std::sscanf(argv[2], "%ux%u", &w, &h) == 2) o.frameSize = Size(static_cast<float>(w), static_cast<float>(h));
    auto view = SdlView::create(o);
    if (!view) {
        std::fprintf(stderr, "render_gallery_window: %s\n", SdlView::lastError().c_str());
        return 1;
    }
    std::fprintf(stderr, "renderer %s, frame %.0fx%.0f\n", view->rendererName().c_str(), view->getFrameSize().width,
                 view->getFrameSize().height);
    auto* director = Director::getInstance();
    director->setView(view.get());
    // The design width stays 640 and the height follows the window's shape, so both axes scale
    // equally: a 1280x720 frame gives 640 x 360.
    director->setDesignResolutionSize(640, 640 * view->getFrameSize().height / view->getFrameSize().width);
    view->setAppStateHandler([director](bool fg) { fg ? director->startAnimation() : director->stopAnimation(); });
    // The roots are set before the gallery is created, so that lookups made while building it
    // already use them.
    if (argc > 3 && std::string(argv[3]) != "empty") FileUtils::getInstance()->setDefaultResourceRoots({argv[3]});
    if (argc > 3 && std::string(argv[3]) == "empty")
        director->runWithScene(Scene::create());
    else
        director->runWithScene(GalleryScene::create(std::string(BLIB_BINARY_DIR) + "/tests/render/assets/window"));
    const auto start = std::chrono::steady_clock::now();
    director->run(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%llu frames in %.2f s (%.1f per second)\n", static_cast<unsigned long long>(director->getTotalFrames()),
                 seconds, director->getTotalFrames() / seconds);
    // The director was given a bare pointer to the view, so it has to go before the view is
    // destroyed on leaving main.
    Director::destroyInstance();
    return 0;
}
