// Makes a world the way the game does and says "after" on stdout; with "raw" it makes a bare Chipmunk
// space instead. The test compares what reaches stdout in a fresh process each time.
#include <chipmunk/chipmunk.h>

#include <cstdio>
#include <cstring>

#include "engine/physics/PhysicsWorld.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "raw") == 0) {
        cpSpaceFree(cpSpaceNew());
    } else {
        blib::PhysicsWorld world;
        blib::PhysicsWorld second;
    }
    std::printf("after\n");
    return 0;
}
