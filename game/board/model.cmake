target_sources(${BLIB_MODULE} PRIVATE BLIB.cpp Stage.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_ui)
