target_sources(${BLIB_MODULE} PRIVATE BattleModes.cpp)
