target_sources(${BLIB_MODULE} PRIVATE Audio.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_audio blib_game_progress blib_game_services)
