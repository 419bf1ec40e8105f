#include "game/app/DesktopMain.h"

#include <cstdio>
#include <cstring>

namespace blib {

int desktopMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("blib %s\n", BLIB_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "blib: the game is not built yet\n");
    return 1;
}

}  // namespace blib
