target_sources(${BLIB_MODULE} PRIVATE ProbeScene.cpp)
