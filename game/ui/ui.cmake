target_sources(${BLIB_MODULE} PRIVATE HelperEvents.cpp Pages.cpp Stopwatch.cpp)
