target_sources(${BLIB_MODULE} PRIVATE Home.cpp StagePoint.cpp HomeRoutes.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_app blib_game_board blib_game_progress blib_game_ui blib_game_battle)
