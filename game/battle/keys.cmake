target_sources(${BLIB_MODULE} PRIVATE KeyAim.cpp BattleKeys.cpp)
