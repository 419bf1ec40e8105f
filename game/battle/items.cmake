target_sources(${BLIB_MODULE} PRIVATE BattleItems.cpp)
