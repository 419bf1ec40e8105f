/*
 * Passes the command line to blib::desktopMain and returns its result.
 */
#include "game/app/DesktopMain.h"

int main(int argc, char** argv) { return blib::desktopMain(argc, argv); }
