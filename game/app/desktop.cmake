target_sources(${BLIB_MODULE} PRIVATE DesktopMain.cpp)
