target_sources(${BLIB_MODULE} PRIVATE SdlGamepad.cpp)
