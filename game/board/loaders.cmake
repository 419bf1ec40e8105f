target_sources(${BLIB_MODULE} PRIVATE StageLoader.cpp)
