target_sources(${BLIB_MODULE} PRIVATE StartScene.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_screens)
