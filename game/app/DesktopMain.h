#pragma once

namespace blib {

// The desktop host's entry: reads the command line, sets up the engine, runs the game or a script.
int desktopMain(int argc, char** argv);

}  // namespace blib
