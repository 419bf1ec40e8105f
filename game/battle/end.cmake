target_sources(${BLIB_MODULE} PRIVATE BattleEnd.cpp)
